#include "core/UpdateOperation.h"

#include "core/ChosenFolder.h"
#include "core/FileHasher.h"
#include "core/History.h"
#include "core/ListingWalk.h"
#include "core/RecordSpool.h"
#include "hash/CryptoAPI.h"
#include "platform/Storage.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// The records of the folder's checkfile as it stands, keyed as the history keys them. An
// unchanged tree is walked in the order its checkfile was written, so each file is first
// looked for at the record after the last one met; the index by key is built only when
// that fails.
class TOldRecords {
public:
    explicit TOldRecords(const std::string& CheckfilePath)
    {
        TCheckfileReader Reader;
        std::string Ignored;
        if (!Reader.Open(CheckfilePath, Ignored))
            return;
        TCheckfileRecord Record;
        while (Reader.Next(Record, Ignored) == TCheckfileReader::TStep::Record) {
            if (Record.Format != TListFormat::Checkfile)
                continue;
            std::replace(Record.RelativePath.begin(), Record.RelativePath.end(), '\\', '/');
            FRecords.push_back({std::move(Record.RelativePath), std::move(Record.ExpectedSum), false, false, false});
        }
    }

    // The record of Key, or none: the first of its key, as a later record of a path
    // already listed counts for nothing. Keys are asked for once each, in walk order.
    std::optional<std::size_t> Find(const std::string& Key)
    {
        // Records before the first miss were met one after another, so none of them can
        // repeat an earlier key; after it, the index tells which records repeat one.
        if (FNext < FRecords.size() && FRecords[FNext].Key == Key && (!FIndexed || !FRecords[FNext].Repeated))
            return FNext++;
        const std::optional<std::size_t> Found = Lookup(Key);
        if (Found)
            FNext = *Found + 1;
        return Found;
    }

    const std::string& Digest(std::size_t Record) const { return FRecords[Record].Digest; }
    // A file of the record's path was met: the record is not gone.
    void Meet(std::size_t Record) { FRecords[Record].Met = true; }
    // Its file was listed with a digest, so its history entry stays.
    void MarkWalked(std::size_t Record) { FRecords[Record].Walked = true; }
    bool Walked(const std::string& Key)
    {
        const std::optional<std::size_t> Record = Lookup(Key);
        return Record && FRecords[*Record].Walked;
    }

    // The keys of the records no file met, in the checkfile's order.
    std::vector<std::string> Unmet()
    {
        std::vector<std::string> Keys;
        if (std::all_of(FRecords.begin(), FRecords.end(), [](const TRecord& Record) { return Record.Met; }))
            return Keys;
        Index();
        for (const TRecord& Record : FRecords)
            if (!Record.Met && !Record.Repeated)
                Keys.push_back(Record.Key);
        return Keys;
    }

private:
    struct TRecord {
        std::string Key;
        std::string Digest;
        bool Met;
        bool Walked;
        bool Repeated; // a record of the same key came before it (known once indexed)
    };

    std::optional<std::size_t> Lookup(const std::string& Key)
    {
        Index();
        const auto Found = FIndex.find(Key);
        return Found == FIndex.end() ? std::nullopt : std::optional<std::size_t>(Found->second);
    }

    void Index()
    {
        if (FIndexed)
            return;
        FIndexed = true;
        FIndex.reserve(FRecords.size());
        for (std::size_t Index = 0; Index < FRecords.size(); ++Index)
            FRecords[Index].Repeated = !FIndex.emplace(FRecords[Index].Key, Index).second;
    }

    std::vector<TRecord> FRecords;
    std::size_t FNext = 0;
    bool FIndexed = false;
    // Points into the records, which no longer move once read.
    std::unordered_map<std::string_view, std::size_t> FIndex;
};

class TUpdateScan final : public TListingWalk {
public:
    TUpdateScan(const std::string& Folder, const TUpdateSettings& Settings, TOperationView& View, TFileHasher& Hasher,
                THistory& History, TOldRecords& Old, TUpdateCounts& Counts, TRecordSpool& Records,
                const TWalkRules& Rules)
        : TListingWalk(Rules, View), FFolder(Folder), FSettings(Settings), FHasher(Hasher), FHistory(History),
          FOld(Old), FCounts(Counts), FRecords(Records), FResolution(TimeResolutionNs(Folder)),
          FRun(History.BeginRun()), FNow(Settings.Make.Clock())
    {
    }

    // How many files the walk listed with a digest that have an entry in the history.
    uint64_t HeldWalked() const { return FHeldWalked; }
    // Whether the walk listed the file of Key with a digest.
    bool Walked(const std::string& Key) const { return FOld.Walked(Key) || FWalkedNew.contains(Key); }

private:
    uint64_t RecordCount() const override { return FRecords.Count(); }

    // The history's digest of the file when it stands for the file as it is now; Held
    // tells whether the history has an entry of Key at all.
    std::optional<std::string> Known(const std::string& Key, const TRecordedFacts& Facts, const std::string* OldDigest,
                                     bool& Held)
    {
        const std::optional<THistoryEntry> Entry = FHistory.Find(Key);
        Held = Entry.has_value();
        if (!Entry || Entry->Facts.Size != Facts.Size || Entry->Facts.Device != Facts.Device
            || Entry->Facts.Inode != Facts.Inode || !SameTime(Entry->Facts.ModifiedNs, Facts.ModifiedNs, FResolution))
            return std::nullopt;
        const bool ThisRun = FHistory.ResumesRun() && Entry->HashedRun == FRun;
        const bool Agrees = FSettings.TrustAgreeing && OldDigest && *OldDigest == Entry->Digest;
        if (!ThisRun && !Agrees)
            return std::nullopt;
        return Entry->Digest;
    }

    // What is known of a file met ahead of the walk or by it, and whether it is read.
    struct TDecision {
        std::string Path;
        std::string Key;
        std::optional<std::size_t> Old; // its record in the old checkfile
        std::optional<TRecordedFacts> Facts;
        std::optional<std::string> Digest; // from the history: the file is not read
        bool Held = false;                 // the history has an entry of Key
    };

    TDecision Decide(const std::string& Path)
    {
        TDecision Decision{Path, std::string(PathBelowFolder(FFolder, Path)), std::nullopt, TRecordedFacts{},
                           std::nullopt};
        Decision.Old = FOld.Find(Decision.Key);
        // The walk has most often looked the file up already, to tell it from the checkfile.
        if (const TWalkedStatus* Status = CurrentStatus())
            Decision.Facts = TRecordedFacts{Status->Size, Status->ModifiedNs, Status->Id.Device, Status->Id.Inode};
        else if (!ReadFileFacts(Path, *Decision.Facts))
            Decision.Facts.reset();
        if (Decision.Facts)
            Decision.Digest = Known(Decision.Key, *Decision.Facts, Decision.Old ? &FOld.Digest(*Decision.Old) : nullptr,
                                    Decision.Held);
        if (!Decision.Digest)
            FHasher.Request(Path);
        return Decision;
    }

    // Files are decided on ahead of the walk, so that those to be read keep the jobs busy;
    // the decisions are bounded, as most files of an unchanged tree need no reading.
    bool WantsUpcoming() override { return FHasher.WantsMore() && FAhead.size() < MaxAhead; }

    void OnUpcomingFile(const std::string& Path, std::string_view) override { FAhead.push_back(Decide(Path)); }

    void OnFile(const std::string& Path, std::string_view Name) override
    {
        FView.Report(TFileListed{Path, std::string(Name)});
        const bool Ahead = !FAhead.empty();
        TDecision Decision = Ahead ? std::move(FAhead.front()) : Decide(Path);
        if (Ahead)
            FAhead.pop_front();
        if (Decision.Path != Path) {
            FMisfiled = TMisfiledResult{Path, std::move(Decision.Path)};
            return;
        }
        const std::string& Key = Decision.Key;
        if (Decision.Old)
            FOld.Meet(*Decision.Old);
        const std::string* OldDigest = Decision.Old ? &FOld.Digest(*Decision.Old) : nullptr;
        std::optional<std::string>& Digest = Decision.Digest;
        if (Digest) {
            ++FCounts.NotRead;
        } else {
            THashedFile Result = FHasher.Collect();
            if (Result.Code != HashErrNone && FView.AbortRequested())
                return;
            if (Result.Path != Path) {
                FMisfiled = TMisfiledResult{Path, std::move(Result.Path)};
                return;
            }
            if (Result.Code != HashErrNone) {
                FView.Report(TFileHashed{Path, Result.Code, ""});
                return;
            }
            ++FCounts.Read;
            Digest = std::move(Result.Digest);
            // Facts taken before the read: a file written meanwhile shows a newer time next run.
            if (Decision.Facts) {
                FHistory.Put(Key, {*Decision.Facts, *Digest, FNow, FRun, std::nullopt});
                Decision.Held = true;
            }
        }
        FView.Report(TFileHashed{Path, HashErrNone, *Digest});
        if (!OldDigest) {
            ++FCounts.New;
            FSettings.OnChange(TFileChange::New, Path);
        } else if (*OldDigest != *Digest) {
            ++FCounts.Changed;
            FSettings.OnChange(TFileChange::Changed, Path);
        } else {
            ++FCounts.Unchanged;
        }
        FHeldWalked += Decision.Held ? 1 : 0;
        if (Decision.Old)
            FOld.MarkWalked(*Decision.Old);
        else
            FWalkedNew.insert(Key);
        FRecords.Add(ListLine(TListFormat::Checkfile, FFolder, {Path, std::move(*Digest)}));
    }

    const std::string& FFolder;
    const TUpdateSettings& FSettings;
    TFileHasher& FHasher;
    THistory& FHistory;
    TOldRecords& FOld;
    TUpdateCounts& FCounts;
    TRecordSpool& FRecords;
    const int64_t FResolution;
    const int64_t FRun;
    const int64_t FNow;
    static constexpr std::size_t MaxAhead = 4096;
    std::deque<TDecision> FAhead;
    // The keys of files walked that the old checkfile has no record of.
    std::unordered_set<std::string> FWalkedNew;
    uint64_t FHeldWalked = 0;
};

// Drops the entries of files the walk did not list.
void DropUnwalked(THistory& History, const TUpdateScan& Scan)
{
    // Keys are distinct: as many entries as walked files with one leaves none to drop,
    // which spares an unchanged tree a look-up per entry.
    if (History.Count() == Scan.HeldWalked())
        return;
    std::vector<std::string> Unwalked;
    History.ForEachKey([&](const std::string& Key) {
        if (!Scan.Walked(Key))
            Unwalked.push_back(Key);
    });
    for (const std::string& Key : Unwalked)
        History.Remove(Key);
}

} // namespace

TUpdateOutcome UpdateCheckfile(const std::string& ChosenFolder, const TUpdateSettings& Settings, TOperationView& View)
{
    TUpdateOutcome Outcome;
    TMakeOutcome& Made = Outcome.Make;
    Made.Result = TMakeResult::Written;
    Made.Folder = NormalisedFolder(ChosenFolder);
    TListTarget Target;
    Target.Path = CheckfilePathIn(Made.Folder);
    Made.CheckfilePath = Target.Path;
    if (Made.Folder.empty()) {
        Made.Result = TMakeResult::NoFiles;
        return Outcome;
    }
    THistory History;
    if (!History.Open(HistoryPathFor(Target.Path), Settings.CreateHistory))
        Settings.OnHistoryProblem(History.Problem());
    TOldRecords Old(Target.Path);
    TFileHasher Hasher(Settings.Make.Jobs, [&View, &Hasher] {
        View.Report(TBytesHashed{Hasher.BytesHashed()});
        return !View.AbortRequested();
    });
    TRecordSpool Records(SpoolFolders(Target));
    TWalkRules Rules = MakeWalkRules(Made.Folder, Target);
    Rules.FileStatus = true;
    TUpdateScan Scan(Made.Folder, Settings, View, Hasher, History, Old, Outcome.Counts, Records, Rules);
    Scan.Walk(Made.Folder);
    const bool HadHistory = History.Usable();
    // What was hashed so far stays for the next run, whatever ends this one.
    History.Commit();
    View.Report(TProgress{TStage::Idle, 0, ""});
    if (Scan.Misfiled()) {
        Made.Result = TMakeResult::InternalError;
        Made.Misfiled = *Scan.Misfiled();
        return Outcome;
    }
    if (View.AbortRequested()) {
        Made.Result = TMakeResult::Aborted;
        return Outcome;
    }
    for (const std::string& Key : Old.Unmet()) {
        ++Outcome.Counts.Gone;
        Settings.OnChange(TFileChange::Gone, PathInFolder(Made.Folder, Key));
    }
    if (Records.Count() == 0) {
        Made.Result = TMakeResult::NoFiles;
        return Outcome;
    }
    View.Report(TProgress{TStage::Writing, 0, ""});
    const TRecordLines Lines = [&Records](const TListWriter& Write) { return Records.ForEachLine(Write); };
    if (!WriteList(Target, Settings.Make.VersionText, Settings.Make.Clock(), Lines, Made.WriteError)) {
        Made.Result = TMakeResult::WriteFailed;
        return Outcome;
    }
    DropUnwalked(History, Scan);
    History.FinishRun();
    if (HadHistory && !History.Usable())
        Settings.OnHistoryProblem(History.Problem());
    return Outcome;
}
