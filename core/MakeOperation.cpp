/*
 * Walks a folder tree, hashes the files it meets and writes their list. MakeCheckfile settles the
 * target first, because both the spool's place and the walk's exclusions follow from it;
 * ScanFolder then runs a TScan that adds record lines to the spool. The hasher is shared by the
 * look ahead, which puts requests in, and OnFile, which takes results out, so both have to meet
 * the files in the same order. WriteList runs only once the walk has ended without an abort or a
 * misfiled result and with at least one record counted.
 */
#include "core/MakeOperation.h"

#include "core/ChosenFolder.h"
#include "core/FileHasher.h"
#include "core/ListDestination.h"
#include "core/ListingWalk.h"
#include "core/RecordSpool.h"
#include "hash/CryptoAPI.h"
#include "platform/Files.h"

#include <cstdlib>
#include <string_view>
#include <utility>

namespace {

class TScan final : public TListingWalk {
public:
    // Folder, Records and Hasher are held by reference and must outlive the scan. Rules without a
    // ListFormat give lines in the Checkfile format.
    TScan(const std::string& Folder, TRecordSpool& Records, TOperationView& View, TFileHasher& Hasher,
          const TWalkRules& Rules)
        : TListingWalk(Rules, View), FFolder(Folder), FFormat(Rules.ListFormat.value_or(TListFormat::Checkfile)),
          FRecords(Records), FHasher(Hasher)
    {
    }

private:
    uint64_t RecordCount() const override { return FRecords.Count(); }

    void OnFile(const std::string& Path, std::string_view Name) override
    {
        FView.Report(TFileListed{Path, std::string(Name)});
        // With nothing announced ahead (one job), the file is asked for now.
        if (FHasher.Outstanding() == 0)
            FHasher.Request(Path);
        // Relies on results coming back in the order of the requests: after the look ahead asked
        // for A and then B, the walk at A must take A's result and at B the one of B. The path
        // comparison below catches a slip.
        THashedFile Result = FHasher.Collect();
        // Hashing cut short by an abort gives no result; the abort shows after the entry.
        if (Result.Code != HashErrNone && FView.AbortRequested())
            return;
        // The look ahead announced another file than the walk met: the digest is not this file's.
        if (Result.Path != Path) {
            FMisfiled = TMisfiledResult{Path, std::move(Result.Path)};
            return;
        }
        // A file that could not be read is reported with its code but adds no record. The digest
        // goes into the event before the record line moves it away.
        FView.Report(TFileHashed{Path, Result.Code, Result.Digest});
        if (Result.Code == HashErrNone)
            FRecords.Add(ListLine(FFormat, FFolder, {Path, std::move(Result.Digest)}));
    }

    // The hasher decides how far ahead files are requested; each request made here leaves a result
    // that OnFile has to collect later.
    bool WantsUpcoming() override { return FHasher.WantsMore(); }

    void OnUpcomingFile(const std::string& Path, std::string_view) override { FHasher.Request(Path); }

    const std::string& FFolder;
    const TListFormat FFormat;
    TRecordSpool& FRecords;
    TFileHasher& FHasher;
};

} // namespace

// The order is a preference, as the spool takes the first folder that lets it make a file. A
// target that cannot be resolved is not reported here; the temporary folder, which is added in
// either case, then stands alone.
std::vector<std::string> SpoolFolders(const TListTarget& Target)
{
    std::vector<std::string> Folders;
    TDestination Destination;
    std::string Ignored;
    if (!Target.Stream && FindDestination(Target.Path, Target.Named, Destination, Ignored)
        && Destination.Kind == TDestinationKind::File)
        Folders.push_back(CheckfileFolder(Destination.Path));
    const char* Temporary = std::getenv("TMPDIR");
    Folders.push_back(Temporary && *Temporary ? Temporary : "/tmp");
    return Folders;
}

// The list is recognised by device and inode, not by name, so it is left out under whatever path
// the walk reaches it. A list that does not exist yet has no identity and adds no exclusion.
TWalkRules MakeWalkRules(const std::string& Folder, const TListTarget& List)
{
    TWalkRules Rules{.ListFormat = List.Format, .Unlisted = {}};
    const std::string Path = List.Path.empty() ? CheckfilePathIn(Folder) : List.Path;
    TFileFacts Status;
    if (List.Stream && List.StreamFile)
        Rules.Unlisted.push_back({List.StreamFile->first, List.StreamFile->second});
    else if (!List.Stream && FactsOfPath(Path, Status))
        Rules.Unlisted.push_back({Status.Device, Status.Inode});
    return Rules;
}

std::optional<TMisfiledResult> ScanFolder(const std::string& Folder, TRecordSpool& Records, TOperationView& View,
                                          TFileHasher& Hasher, const TWalkRules& Rules)
{
    TScan Scan(Folder, Records, View, Hasher, Rules);
    Scan.Walk(Folder);
    return Scan.Misfiled();
}

TMakeOutcome MakeCheckfile(const std::string& ChosenFolder, const TMakeSettings& Settings, TOperationView& View)
{
    // The callback may refer to Hasher inside its own initialiser because it only takes a
    // reference. Its result turns false once an abort is asked for.
    TFileHasher Hasher(Settings.Jobs, [&View, &Hasher] {
        View.Report(TBytesHashed{Hasher.BytesHashed()});
        return !View.AbortRequested();
    });
    return MakeCheckfile(ChosenFolder, Settings, View, Hasher);
}

TMakeOutcome MakeCheckfile(const std::string& ChosenFolder, const TMakeSettings& Settings, TOperationView& View,
                           TFileHasher& Hasher)
{
    TMakeOutcome Outcome;
    Outcome.Result = TMakeResult::Written;
    Outcome.Folder = NormalisedFolder(ChosenFolder);
    TListTarget Target = Settings.List;
    if (Target.Path.empty())
        Target.Path = CheckfilePathIn(Outcome.Folder);
    Outcome.CheckfilePath = Target.Path;
    // A spool that could not be made does not end the operation here: its error comes out when the
    // lines are read back for WriteList.
    TRecordSpool Records(SpoolFolders(Target));
    if (!Outcome.Folder.empty()) {
        std::optional<TMisfiledResult> Misfiled =
            ScanFolder(Outcome.Folder, Records, View, Hasher, MakeWalkRules(Outcome.Folder, Target));
        if (Misfiled) {
            View.Report(TProgress{TStage::Idle, 0, ""});
            Outcome.Result = TMakeResult::InternalError;
            Outcome.Misfiled = std::move(*Misfiled);
            return Outcome;
        }
    }
    View.Report(TProgress{TStage::Idle, 0, ""});
    // Tested before the count, so that a walk stopped before its first record ends as Aborted and
    // not as NoFiles, and a partial list is not written.
    if (View.AbortRequested()) {
        Outcome.Result = TMakeResult::Aborted;
        return Outcome;
    }
    // The count includes lines the spool failed to keep, so a spool failure goes on to the write
    // and is not mistaken for an empty folder.
    if (Records.Count() == 0) {
        Outcome.Result = TMakeResult::NoFiles;
        return Outcome;
    }
    View.Report(TProgress{TStage::Writing, 0, ""});
    const TRecordLines Lines = [&Records](const TListWriter& Write) { return Records.ForEachLine(Write); };
    if (!WriteList(Target, Settings.VersionText, Settings.Clock(), Lines, Outcome.WriteError)) {
        // A stop asked for while the list waited for its reader is an abort, not a fault.
        if (View.AbortRequested()) {
            View.Report(TAborted{});
            Outcome.Result = TMakeResult::Aborted;
            Outcome.WriteError.clear();
            return Outcome;
        }
        Outcome.Result = TMakeResult::WriteFailed;
    }
    return Outcome;
}
