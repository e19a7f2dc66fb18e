#include "CheckOperation.h"

#include "CheckfileFormat.h"
#include "CryptoAPI.h"
#include "FileHasher.h"
#include "LocaleOrder.h"
#include "OperationLines.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <vector>

namespace {

constexpr char OutsideFolderText[] = "Path leads outside the checkfile's folder";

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

// Reads records ahead of the check and announces their files to the hasher, handing
// them out, and a read failure, in file order.
class TRecordsAhead {
public:
    TRecordsAhead(TCheckfileReader& TheReader, TFileHasher& TheHasher, const std::string& TheBase)
        : Reader(TheReader), Hasher(TheHasher), Base(TheBase)
    {
    }

    TCheckfileReader::TStep Next(TCheckfileRecord& Record, std::string& ErrorText)
    {
        ReadAhead();
        if (Ahead.empty()) {
            ErrorText = FinalError;
            return FinalStep;
        }
        Record = std::move(Ahead.front());
        Ahead.pop_front();
        return TCheckfileReader::TStep::Record;
    }

private:
    void ReadAhead()
    {
        while (FinalStep == TCheckfileReader::TStep::Record && (Ahead.empty() || Hasher.WantsMore())) {
            TCheckfileRecord Record;
            FinalStep = Reader.Next(Record, FinalError);
            if (FinalStep != TCheckfileReader::TStep::Record)
                return;
            if (!LeavesFolder(Record.RelativePath))
                Hasher.Expect(ListedFilePath(Base, Record.RelativePath));
            Ahead.push_back(std::move(Record));
        }
    }

    TCheckfileReader& Reader;
    TFileHasher& Hasher;
    const std::string& Base;
    std::deque<TCheckfileRecord> Ahead;
    TCheckfileReader::TStep FinalStep = TCheckfileReader::TStep::Record;
    std::string FinalError;
};

void AddSummary(const TCheckOutcome& Outcome, std::vector<std::string>& Failed, TOperationView& View)
{
    View.AddLine(SummaryStart);
    View.AddLine("");
    if (Outcome.Mismatched > 0) {
        SortIgnoringCase(Failed);
        View.AddLine("*** The following files failed matching test:");
        for (const std::string& Path : Failed)
            View.AddLine(Path);
        View.AddLine("***");
    }
    if (Outcome.Tested > 0)
        View.AddLine(std::to_string(Outcome.Tested) + " files tested.");
    else
        View.AddLine("No files were tested.");
    if (Outcome.Unreadable > 0)
        View.AddLine(std::to_string(Outcome.Unreadable)
                     + " files could not be tested. Either they could not be opened or were not there.");
    if (Outcome.Mismatched > 0)
        View.AddLine(std::to_string(Outcome.Mismatched)
                     + " files MD5 sums did not match! Either these files were damaged or they were modified.");
    if (Outcome.Mismatched == 0 && Outcome.Unreadable == 0 && Outcome.Tested > 0)
        View.AddLine(AllMatchedText);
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
    const std::string Base = CheckfileFolder(CheckfilePath);
    View.AddLine(TestingPrefix + CheckfilePath);
    TFileHasher Hasher(View, Jobs);
    TRecordsAhead Records(Reader, Hasher, Base);
    std::vector<std::string> Failed;
    TCheckfileRecord Record;
    for (;;) {
        TCheckfileReader::TStep Step = Records.Next(Record, Outcome.ErrorText);
        if (Step == TCheckfileReader::TStep::Failed) {
            Outcome.Result = TCheckResult::CannotOpen;
            return Outcome;
        }
        if (Step == TCheckfileReader::TStep::End)
            break;
        const std::string Path = ListedFilePath(Base, Record.RelativePath);
        View.SetStatus("Files tested: " + std::to_string(Outcome.Tested) + "; Testing: " + Path);
        View.ProcessEvents();
        if (View.AbortRequested()) {
            View.AddLine(AbortedText);
            Outcome.Result = TCheckResult::Aborted;
            return Outcome;
        }
        if (LeavesFolder(Record.RelativePath)) {
            ++Outcome.Unreadable;
            View.AddLine(ErrorPrefix + std::string(OutsideFolderText) + " (" + Record.RelativePath + ")");
            continue;
        }
        std::string Sum;
        int32_t Code = Hasher.Hash(Path, Sum);
        if (Code != HashErrNone && View.AbortRequested()) {
            // Cut short by the abort: the file gets no result.
            View.AddLine(AbortedText);
            Outcome.Result = TCheckResult::Aborted;
            return Outcome;
        }
        if (Code != HashErrNone) {
            ++Outcome.Unreadable;
            std::string Text;
            HashErrorText(Code, Text);
            View.AddLine(ErrorPrefix + Text + " (" + Path + ")");
            continue;
        }
        ++Outcome.Tested;
        if (Sum != Record.ExpectedSum) {
            View.AddLine(ErrorPrefix + std::string("MD5 sum does not match for ") + Path + ". Expected: " + Record.ExpectedSum
                         + " Calculated: " + Sum);
            Failed.push_back(Path);
            ++Outcome.Mismatched;
        } else {
            View.AddLine(MatchPrefix + Path);
        }
    }
    AddSummary(Outcome, Failed, View);
    return Outcome;
}
