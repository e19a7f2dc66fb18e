/*
 * Checks the files of a list against their digests and reports each step to a view as an event.
 * Records flow from the reader through TRecordsAhead, which filters them by selection and shard,
 * refuses paths that lead out of the base folder and requests the other files from the hasher
 * ahead of time. CheckFiles takes the records in list order and collects one hash result for each
 * file not refused, so requests and collections must stay paired. The counts gather in a summary,
 * judged and reported after the last record and the optional folder audit; aborts and read
 * failures return before that.
 */
#include "core/CheckOperation.h"

#include "core/CheckfileFormat.h"
#include "core/ChosenFolder.h"
#include "core/FileHasher.h"
#include "core/FolderAudit.h"
#include "core/LocaleOrder.h"
#include "hash/CryptoAPI.h"
#include "platform/FileWriting.h"
#include "platform/Folders.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Why a record's file is not opened: its path would lead out of the base folder (absolute,
// on a drive, or up with ".."), or a name on it cannot exist on this system. A checkfile
// takes '\\' for a separator everywhere, other lists where the system does.
std::optional<TRecordOutcome> Refusal(const TCheckfileRecord& Record)
{
    const char* Separators = Record.Format == TListFormat::Checkfile ? "/\\" : PathSeparators;
    std::string_view RelativePath = Record.RelativePath;
    if (RelativePath.find_first_of(Separators) == 0 || IsAbsolutePath(RelativePath))
        return TRecordOutcome::OutsideFolder;
    // A bad name is only noted, since a later ".." must still win: a path with both gives
    // OutsideFolder.
    bool Fits = true;
    for (;;) {
        const std::size_t Stop = RelativePath.find_first_of(Separators);
        const std::string_view Name = RelativePath.substr(0, Stop);
        if (Name == "..")
            return TRecordOutcome::OutsideFolder;
        // Empty names come from doubled or trailing separators and, like ".", name no file.
        Fits = Fits && (Name.empty() || Name == "." || NameFitsSystem(Name));
        if (Stop == std::string_view::npos)
            break;
        RelativePath.remove_prefix(Stop + 1);
    }
    return Fits ? std::nullopt : std::optional(TRecordOutcome::NameNotAllowed);
}

// Path made absolute, without "." components and repeated '/'.
std::string ComparablePath(const std::string& Path, const std::string& WorkingFolder)
{
    std::string_view Rest = Path;
    std::string Result;
    // With the working folder "/home/u", "./a//b/" becomes "/home/u/a/b". A ".." is kept as an
    // ordinary component, not resolved. An absolute path leaves Start empty, which skips the first
    // pass.
    std::string_view Start = IsAbsolutePath(Path) ? std::string_view() : std::string_view(WorkingFolder);
    for (std::string_view Part : {Start, Rest}) {
        while (!Part.empty()) {
            const std::size_t Stop = Part.find('/');
            const std::string_view Name = Part.substr(0, Stop);
            if (!Name.empty() && Name != ".")
                Result.append("/").append(Name);
            Part.remove_prefix(Stop == std::string_view::npos ? Part.size() : Stop + 1);
        }
    }
    return Result.empty() ? "/" : Result;
}

// Whether the file of a record that could not be opened is not there at all.
bool IsMissing(const std::string& Path)
{
    TPathKind Kind{};
    // Only ENOENT counts; a file that cannot be looked up for another reason is not called
    // missing.
    return KindOfPath(Path, Kind) == ENOENT;
}

struct TListedFile {
    TCheckfileRecord Record;
    std::string Path;
    // Why the file is not opened, if it is not.
    std::optional<TRecordOutcome> Refused;
};

// Whether the check tests File's record, which then has its path and whether it is opened.
// The selection sees every record, so that a path counts as matched in every part.
bool Selects(TListedFile& File, const std::string& Base, TSelection& Selection, const TRecordShard& Shard)
{
    File.Path = ListedFilePath(Base, File.Record);
    if (!Selection.Contains(File.Path) || !ShardHolds(Shard, File.Record.RelativePath))
        return false;
    File.Refused = Refusal(File.Record);
    return true;
}

// Reads records ahead of the check and requests their files from the hasher, handing
// them out, and a read failure, in file order.
class TRecordsAhead {
public:
    TRecordsAhead(TCheckfileReader& Reader, TFileHasher& Hasher, const std::string& Base, TSelection& Selection,
                  const TRecordShard& Shard)
        : FReader(Reader), FHasher(Hasher), FBase(Base), FSelection(Selection), FShard(Shard)
    {
    }

    TCheckfileReader::TStep Next(TListedFile& File, std::string& ErrorText)
    {
        ReadAhead();
        // ReadAhead leaves the queue empty only when reading has ended, so the end or the failure
        // is given out after the records read before it, and again on further calls.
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
        // At least one record is read even if the hasher wants no more. Once FFinalStep is
        // anything but Record, the reader is not called again.
        while (FFinalStep == TCheckfileReader::TStep::Record && (FAhead.empty() || FHasher.WantsMore())) {
            TListedFile File;
            FFinalStep = FReader.Next(File.Record, FFinalError);
            if (FFinalStep != TCheckfileReader::TStep::Record)
                return;
            if (!Selects(File, FBase, FSelection, FShard))
                continue;
            // A refused record is queued without a request; CheckFiles must likewise skip Collect
            // for it.
            if (!File.Refused)
                FHasher.Request(File.Path);
            FAhead.push_back(std::move(File));
        }
    }

    TCheckfileReader& FReader;
    TFileHasher& FHasher;
    const std::string& FBase;
    TSelection& FSelection;
    const TRecordShard& FShard;
    std::deque<TListedFile> FAhead;
    TCheckfileReader::TStep FFinalStep = TCheckfileReader::TStep::Record;
    std::string FFinalError;
};

// The verdict, once everything the summary counts is known.
bool AllMatched(const TCheckSummary& Summary)
{
    // Tested has to be above 0, so a check that tested nothing does not pass. An audit that was
    // not run counts as finding nothing unlisted.
    return Summary.Tested > 0 && Summary.Unreadable == 0 && Summary.Mismatched == 0 && Summary.UnreadableLines == 0
           && Summary.Unlisted.value_or(0) == 0 && Summary.UnsearchedFolders == 0 && Summary.Unmatched.empty();
}

// Moves the strings out of File, so callers compare the expected digest beforehand and read the
// path from the event afterwards.
TRecordChecked Checked(TListedFile& File, TRecordOutcome Outcome)
{
    return {
        std::move(File.Path), std::move(File.Record.RelativePath), Outcome, 0, std::move(File.Record.ExpectedSum), ""};
}

} // namespace

std::string CheckBaseFolder(const std::string& CheckfilePath, const std::string& Base)
{
    if (Base.empty())
        return CheckfileFolder(CheckfilePath);
    const std::string Folder = NormalisedFolder(Base);
    // The trailing '/' is needed because TSelection puts relative paths directly behind the
    // folder.
    return Folder.ends_with('/') ? Folder : Folder + "/";
}

TSelection::TSelection(const std::vector<std::string>& Selected, const std::string& BaseFolder,
                       std::function<bool(const std::string& Path)> Chosen)
    : FWorkingFolder(Selected.empty() ? "" : WorkingFolder()), FChosen(std::move(Chosen))
{
    // A relative selected path counts from the base folder: with the base "sums/" and the working
    // folder "/w", "a" is compared as "/w/sums/a". The path as given is kept for Unmatched.
    for (const std::string& Path : Selected)
        FPaths.push_back({Path, ComparablePath(IsAbsolutePath(Path) ? Path : BaseFolder + Path, FWorkingFolder)});
}

namespace {

// Whether Path is Folder or lies below it; both comparable paths.
bool IsWithin(const std::string& Path, const std::string& Folder)
{
    // The '/' test keeps "/a/bc" out of "/a/b"; its index is in range because, with equality ruled
    // out, a Path that starts with Folder is longer. The root needs its own case, as its name
    // already ends in the '/'.
    return Path == Folder || Folder == "/" || (Path.starts_with(Folder) && Path[Folder.size()] == '/');
}

} // namespace

bool TSelection::Contains(const std::string& Path)
{
    bool Found = FPaths.empty();
    if (!Found) {
        const std::string Compared = ComparablePath(Path, FWorkingFolder);
        // Does not stop at the first hit: with "a" and "a/b" both selected, a record "a/b/c" marks
        // both as matched.
        for (TSelected& Selected : FPaths)
            if (IsWithin(Compared, Selected.Compared))
                Found = Selected.Matched = true;
    }
    // FChosen is asked last, so a selected path counts as matched even when FChosen turns the file
    // down.
    return Found && (!FChosen || FChosen(Path));
}

bool TSelection::LeadsInto(const std::string& Path) const
{
    // The test runs the other way round from Contains: "/w/a" leads into a selected "/w/a/b", but
    // "/w/a/b/c" does not. With nothing selected the answer is false, whereas Contains then leaves
    // it to FChosen.
    const std::string Compared = ComparablePath(Path, FWorkingFolder);
    return std::any_of(FPaths.begin(), FPaths.end(),
                       [&Compared](const TSelected& Selected) { return IsWithin(Selected.Compared, Compared); });
}

std::vector<std::string> TSelection::Unmatched() const
{
    std::vector<std::string> Paths;
    for (const TSelected& Selected : FPaths)
        if (!Selected.Matched)
            Paths.push_back(Selected.Given);
    return Paths;
}

void ForEachCheckedFile(const std::string& CheckfilePath, const TCheckSettings& Settings,
                        const std::function<void(const std::string& Path)>& OnFile,
                        const std::function<bool()>& KeepGoing)
{
    TCheckfileReader Reader;
    std::string Ignored;
    if (!Reader.Open(CheckfilePath, Ignored))
        return;
    const std::string Base = CheckBaseFolder(CheckfilePath, Settings.Base);
    TSelection Selection(Settings.Selected, Base, Settings.Chosen);
    TListedFile File;
    // File is reused, and Refused belongs to the current record only after Selects returned true,
    // hence the order of the tests. A read failure ends the loop just like the end of the list.
    while (KeepGoing() && Reader.Next(File.Record, Ignored) == TCheckfileReader::TStep::Record)
        if (Selects(File, Base, Selection, Settings.Shard) && !File.Refused)
            OnFile(File.Path);
}

TCheckOutcome CheckFiles(const std::string& CheckfilePath, TOperationView& View, unsigned Jobs)
{
    TCheckSettings Settings;
    Settings.Jobs = Jobs;
    return CheckFiles(CheckfilePath, View, Settings);
}

TCheckOutcome CheckFiles(const std::string& CheckfilePath, TOperationView& View, const TCheckSettings& Settings)
{
    // The callback reports the bytes hashed so far and passes the view's abort request on to the
    // hasher as false.
    TFileHasher Hasher(Settings.Jobs, [&View, &Hasher] {
        View.Report(TBytesHashed{Hasher.BytesHashed()});
        return !View.AbortRequested();
    });
    return CheckFiles(CheckfilePath, View, Settings, Hasher);
}

TCheckOutcome CheckFiles(const std::string& CheckfilePath, TOperationView& View, const TCheckSettings& Settings,
                         TFileHasher& Hasher)
{
    TCheckOutcome Outcome{TCheckResult::Completed, ""};
    TCheckfileReader Reader;
    if (Settings.Input)
        Reader.Open(*Settings.Input, CheckfilePath);
    else if (!Reader.Open(CheckfilePath, Outcome.ErrorText)) {
        Outcome.Result = TCheckResult::CannotOpen;
        return Outcome;
    }
    // The whole list's findings belong to its first part.
    const bool ListWide = Settings.Shard.Index == 1;
    if (ListWide)
        Reader.OnUnreadableLine([&View](uint64_t LineNumber) { View.Report(TUnreadableLine{LineNumber}); });
    const std::string Base = CheckBaseFolder(CheckfilePath, Settings.Base);
    TSelection Selection(Settings.Selected, Base, Settings.Chosen);
    View.Report(TCheckStarted{CheckfilePath});
    TRecordsAhead Records(Reader, Hasher, Base, Selection, Settings.Shard);
    TCheckSummary& Summary = Outcome.Summary;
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
        if (View.AbortRequested()) {
            View.Report(TAborted{});
            Outcome.Result = TCheckResult::Aborted;
            return Outcome;
        }
        if (File.Refused) {
            ++Summary.Unreadable;
            View.Report(Checked(File, *File.Refused));
            continue;
        }
        THashedFile Hashed = Hasher.Collect();
        const int32_t Code = Hashed.Code;
        // Tested before the error is reported, as an abort can also show up as an error code. A
        // file whose digest was finished still gets its verdict.
        if (Code != HashErrNone && View.AbortRequested()) {
            // Cut short by the abort: the file gets no result.
            View.Report(TAborted{});
            Outcome.Result = TCheckResult::Aborted;
            return Outcome;
        }
        // Guards the pairing of records and results: were they out of step, one file's digest
        // would be compared with another's sum.
        if (Hashed.Path != File.Path) {
            Outcome.Result = TCheckResult::InternalError;
            Outcome.ErrorText = MisfiledResultText(File.Path, Hashed.Path);
            return Outcome;
        }
        std::string& Sum = Hashed.Digest;
        if (Code != HashErrNone) {
            TRecordChecked Event = Checked(File, TRecordOutcome::NotTestable);
            Event.Code = Code;
            Event.Missing = Code == HashErrOpen && IsMissing(Event.Path);
            // A missing file that is to be ignored stays out of the count, and so cannot spoil the
            // verdict, but is still reported below.
            if (!(Event.Missing && Settings.IgnoreMissing))
                ++Summary.Unreadable;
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
    if (ListWide) {
        // Unmatched is complete only now, since each further record could still have matched a
        // selected path.
        Summary.UnreadableLines = Reader.UnreadableLines();
        Summary.Unmatched = Selection.Unmatched();
    }
    for (const std::string& Path : Summary.Unmatched)
        View.Report(TUnmatchedPath{Path});
    if (Settings.Audit && ListWide) {
        const TAuditCounts Audit = AuditFolder(CheckfilePath, Settings.Base, Settings.Selected, View);
        // After an abort the audit's counts are dropped and no summary follows.
        if (View.AbortRequested()) {
            View.Report(TAborted{});
            Outcome.Result = TCheckResult::Aborted;
            return Outcome;
        }
        Summary.Unlisted = Audit.Unlisted;
        Summary.UnsearchedFolders = Audit.UnsearchedFolders;
    }
    SortIgnoringCase(Summary.Failed);
    // Has to come after the audit and the list-wide findings, which AllMatched takes into account.
    Summary.AllMatched = AllMatched(Summary);
    View.Report(Summary);
    return Outcome;
}
