#include "core/MakeOperation.h"

#include "core/ChosenFolder.h"
#include "core/FileHasher.h"
#include "core/FolderWalk.h"
#include "hash/CryptoAPI.h"

#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace {

class TScan final : public TFolderWalk {
public:
    TScan(TMD5NodeArray& Nodes, TOperationView& View, TFileHasher& Hasher, const TWalkRules& Rules)
        : TFolderWalk(Rules), FNodes(Nodes), FView(View), FHasher(Hasher)
    {
    }

    // Set once a result came back for another file than the walk was at.
    const std::optional<TMisfiledResult>& Misfiled() const { return FMisfiled; }

private:
    bool OnFolder(const std::string& Path, std::string_view) override
    {
        FView.Report(TFolderEntered{Path});
        return true;
    }

    void OnFile(const std::string& Path, std::string_view Name) override
    {
        FView.Report(TFileListed{Path, std::string(Name)});
        // With nothing announced ahead (one job), the file is asked for now.
        if (FHasher.Outstanding() == 0)
            FHasher.Request(Path);
        THashedFile Result = FHasher.Collect();
        // Hashing cut short by an abort gives no result; the abort shows after the entry.
        if (Result.Code != HashErrNone && FView.AbortRequested())
            return;
        // The look ahead announced another file than the walk met: the digest is not this file's.
        if (Result.Path != Path) {
            FMisfiled = TMisfiledResult{Path, std::move(Result.Path)};
            return;
        }
        FView.Report(TFileHashed{Path, Result.Code, Result.Digest});
        if (Result.Code == HashErrNone)
            FNodes.push_back({Path, std::move(Result.Digest)});
    }

    void OnUnreadableFolder(const std::string& Path, int ErrorNumber) override
    {
        FView.Report(TLeftOut{Path, TLeftOutReason::FolderUnreadable, ErrorNumber});
    }

    void OnLeftOut(const std::string& Path, std::string_view Name, TEntryKind Kind, int ErrorNumber) override
    {
        if (Kind == TEntryKind::UnholdableFolder)
            FView.Report(TFolderEntered{Path});
        else
            FView.Report(TFileListed{Path, std::string(Name)});
        const TLeftOutReason Why =
            Kind == TEntryKind::BrokenLink ? TLeftOutReason::BrokenLink : TLeftOutReason::NameNotCarriable;
        FView.Report(TLeftOut{Path, Why, ErrorNumber});
    }

    bool AfterEntry(const std::string& Folder) override
    {
        if (FMisfiled) {
            FNodes.clear();
            return false;
        }
        FView.Report(TProgress{TStage::Walking, FNodes.size(), Folder});
        if (!FView.AbortRequested())
            return true;
        FNodes.clear();
        FView.Report(TAborted{});
        return false;
    }

    bool WantsUpcoming() override { return FHasher.WantsMore(); }

    void OnUpcomingFile(const std::string& Path, std::string_view) override { FHasher.Request(Path); }

    TMD5NodeArray& FNodes;
    TOperationView& FView;
    TFileHasher& FHasher;
    std::optional<TMisfiledResult> FMisfiled;
};

} // namespace

TWalkRules MakeWalkRules(const std::string& Folder, const TListTarget& List)
{
    TWalkRules Rules{.ListFormat = List.Format, .Unlisted = {}};
    const std::string Path = List.Path.empty() ? CheckfilePathIn(Folder) : List.Path;
    struct stat Status {};
    if (List.Stream && List.StreamFile)
        Rules.Unlisted.push_back({List.StreamFile->first, List.StreamFile->second});
    else if (!List.Stream && stat(Path.c_str(), &Status) == 0)
        Rules.Unlisted.push_back({Status.st_dev, Status.st_ino});
    return Rules;
}

std::optional<TMisfiledResult> ScanFolder(const std::string& Folder, TMD5NodeArray& Nodes, TOperationView& View,
                                          TFileHasher& Hasher, const TWalkRules& Rules)
{
    TScan Scan(Nodes, View, Hasher, Rules);
    Scan.Walk(Folder);
    return Scan.Misfiled();
}

TMakeOutcome MakeCheckfile(const std::string& ChosenFolder, const TMakeSettings& Settings, TOperationView& View)
{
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
    TMD5NodeArray Nodes;
    if (!Outcome.Folder.empty()) {
        std::optional<TMisfiledResult> Misfiled =
            ScanFolder(Outcome.Folder, Nodes, View, Hasher, MakeWalkRules(Outcome.Folder, Target));
        if (Misfiled) {
            View.Report(TProgress{TStage::Idle, 0, ""});
            Outcome.Result = TMakeResult::InternalError;
            Outcome.Misfiled = std::move(*Misfiled);
            return Outcome;
        }
    }
    View.Report(TProgress{TStage::Idle, 0, ""});
    if (View.AbortRequested()) {
        Outcome.Result = TMakeResult::Aborted;
        return Outcome;
    }
    if (Nodes.empty()) {
        Outcome.Result = TMakeResult::NoFiles;
        return Outcome;
    }
    View.Report(TProgress{TStage::Writing, 0, ""});
    if (!WriteList(Target, Outcome.Folder, Settings.VersionText, Settings.Clock(), Nodes, Outcome.WriteError)) {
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
