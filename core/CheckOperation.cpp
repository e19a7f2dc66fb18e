#include "CheckOperation.h"

#include "CheckfileFormat.h"
#include "CryptoAPI.h"
#include "FileHasher.h"
#include "LocaleOrder.h"

#include <deque>
#include <optional>
#include <string_view>
#include <vector>

namespace {

bool IsSeparator(char C)
{
    return C == '/' || C == '\\';
}

bool LeavesFolder(std::string_view RelativePath)
{
    if (IsSeparator(RelativePath.front()))
        return true;
    for (;;) {
        std::size_t Stop = RelativePath.find_first_of("/\\");
        if (RelativePath.substr(0, Stop) == "..")
            return true;
        if (Stop == std::string_view::npos)
            return false;
        RelativePath.remove_prefix(Stop + 1);
    }
}

struct TListedFile {
    TCheckfileRecord Record;
    std::string Path;
    std::optional<TFileHasher::TTicket> Ticket; // none for a path that is not opened
};

// Reads records ahead of the check and requests their files from the hasher, handing
// them out, and a read failure, in file order.
class TRecordsAhead {
public:
    TRecordsAhead(TCheckfileReader& Reader, TFileHasher& Hasher, const std::string& Base)
        : FReader(Reader), FHasher(Hasher), FBase(Base)
    {
    }

    TCheckfileReader::TStep Next(TListedFile& File, std::string& ErrorText)
    {
        ReadAhead();
        if (FAhead.empty()) {
            ErrorText = FFinalError;
            return FFinalStep;
        }
        File = std::move(FAhead.front());
        FAhead.pop_front();
        return TCheckfileReader::TStep::Record;
    }

private:
    void ReadAhead()
    {
        while (FFinalStep == TCheckfileReader::TStep::Record && (FAhead.empty() || FHasher.WantsMore())) {
            TListedFile File;
            FFinalStep = FReader.Next(File.Record, FFinalError);
            if (FFinalStep != TCheckfileReader::TStep::Record)
                return;
            File.Path = ListedFilePath(FBase, File.Record.RelativePath);
            if (!LeavesFolder(File.Record.RelativePath))
                File.Ticket = FHasher.Request(File.Path);
            FAhead.push_back(std::move(File));
        }
    }

    TCheckfileReader& FReader;
    TFileHasher& FHasher;
    const std::string& FBase;
    std::deque<TListedFile> FAhead;
    TCheckfileReader::TStep FFinalStep = TCheckfileReader::TStep::Record;
    std::string FFinalError;
};

TRecordChecked Checked(TListedFile& File, TRecordOutcome Outcome)
{
    return {std::move(File.Path), std::move(File.Record.RelativePath), Outcome, 0, std::move(File.Record.ExpectedSum), ""};
}

} // namespace

TCheckOutcome CheckFiles(const std::string& CheckfilePath, TOperationView& View, unsigned Jobs)
{
    TCheckOutcome Outcome{TCheckResult::Completed, ""};
    TCheckfileReader Reader;
    if (!Reader.Open(CheckfilePath, Outcome.ErrorText)) {
        Outcome.Result = TCheckResult::CannotOpen;
        return Outcome;
    }
    Reader.OnUnreadableLine([&View](uint64_t LineNumber) { View.Report(TUnreadableLine{LineNumber}); });
    const std::string Base = CheckfileFolder(CheckfilePath);
    View.Report(TCheckStarted{CheckfilePath});
    TFileHasher Hasher(Jobs, [&View, &Hasher] {
        View.Report(TBytesHashed{Hasher.BytesHashed()});
        View.ProcessEvents();
        return !View.AbortRequested();
    });
    TRecordsAhead Records(Reader, Hasher, Base);
    TCheckSummary Summary;
    TListedFile File;
    for (;;) {
        TCheckfileReader::TStep Step = Records.Next(File, Outcome.ErrorText);
        if (Step == TCheckfileReader::TStep::Failed) {
            Outcome.Result = TCheckResult::CannotOpen;
            return Outcome;
        }
        if (Step == TCheckfileReader::TStep::End)
            break;
        View.Report(TProgress{TStage::Checking, static_cast<uint64_t>(Summary.Tested), File.Path});
        View.ProcessEvents();
        if (View.AbortRequested()) {
            View.Report(TAborted{});
            Outcome.Result = TCheckResult::Aborted;
            return Outcome;
        }
        if (!File.Ticket) {
            ++Summary.Unreadable;
            View.Report(Checked(File, TRecordOutcome::OutsideFolder));
            continue;
        }
        std::string Sum;
        const int32_t Code = Hasher.Collect(*File.Ticket, Sum);
        if (Code != HashErrNone && View.AbortRequested()) {
            // Cut short by the abort: the file gets no result.
            View.Report(TAborted{});
            Outcome.Result = TCheckResult::Aborted;
            return Outcome;
        }
        if (Code != HashErrNone) {
            ++Summary.Unreadable;
            TRecordChecked Event = Checked(File, TRecordOutcome::NotTestable);
            Event.Code = Code;
            View.Report(Event);
            continue;
        }
        ++Summary.Tested;
        const bool Matches = Sum == File.Record.ExpectedSum;
        TRecordChecked Event = Checked(File, Matches ? TRecordOutcome::Match : TRecordOutcome::Mismatch);
        Event.Calculated = std::move(Sum);
        if (!Matches) {
            ++Summary.Mismatched;
            Summary.Failed.push_back(Event.Path);
        }
        View.Report(Event);
    }
    Summary.UnreadableLines = Reader.UnreadableLines();
    SortIgnoringCase(Summary.Failed);
    Outcome.Tested = Summary.Tested;
    Outcome.Unreadable = Summary.Unreadable;
    Outcome.Mismatched = Summary.Mismatched;
    Outcome.UnreadableLines = Summary.UnreadableLines;
    View.Report(Summary);
    return Outcome;
}
