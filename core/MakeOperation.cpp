#include "MakeOperation.h"

#include "ChosenFolder.h"
#include "CryptoAPI.h"
#include "FileHasher.h"
#include "FolderWalk.h"
#include "WindowLines.h"

#include <string_view>
#include <utility>

namespace {

// A record ends at a line break, and a reader takes '\' for a folder separator; md5sum's
// lines escape both.
bool ListCanHold(TListFormat Format, std::string_view Name)
{
    return Format != TListFormat::Checkfile || Name.find_first_of("\r\n\\") == std::string_view::npos;
}

class TScan final : public TFolderWalk {
public:
    TScan(TMD5NodeArray& Nodes, TOperationView& View, TFileHasher& Hasher, TListFormat Format)
        : FNodes(Nodes), FView(View), FHasher(Hasher), FFormat(Format)
    {
    }

private:
    bool OnFolder(const std::string& Path, std::string_view Name) override
    {
        FView.Report(TFolderEntered{Path});
        if (EntersFolder(Name))
            return true;
        FView.Report(TLeftOut{Path, TLeftOutReason::NameNotCarriable});
        return false;
    }

    void OnFile(const std::string& Path, std::string_view Name) override
    {
        FView.Report(TFileListed{Path, std::string(Name)});
        if (!ListCanHold(FFormat, Name)) {
            FView.Report(TLeftOut{Path, TLeftOutReason::NameNotCarriable});
            return;
        }
        if (FReached == FRequested)
            Request(Path);
        std::string Sum;
        const int32_t Code = FHasher.Collect(FReached++, Sum);
        // Hashing cut short by an abort gives no result; the abort shows after the entry.
        if (Code != HashErrNone && FView.AbortRequested())
            return;
        FView.Report(TFileHashed{Path, Code, Sum});
        if (Code == HashErrNone)
            FNodes.push_back({Path, std::move(Sum)});
    }

    void OnUnreadableFolder(const std::string& Path, int ErrorNumber) override
    {
        FView.Report(TLeftOut{Path, TLeftOutReason::FolderUnreadable, ErrorNumber});
    }

    bool AfterEntry(const std::string& Folder) override
    {
        FView.Report(TProgress{TStage::Walking, FNodes.size(), Folder});
        if (!FView.AbortRequested())
            return true;
        FNodes.clear();
        FView.Report(TAborted{});
        return false;
    }

    bool WantsUpcoming() override { return FHasher.WantsMore(); }

    bool EntersFolder(std::string_view Name) override { return ListCanHold(FFormat, Name); }

    void OnUpcomingFile(const std::string& Path, std::string_view Name) override
    {
        if (ListCanHold(FFormat, Name))
            Request(Path);
    }

    void Request(const std::string& Path)
    {
        FHasher.Request(Path);
        ++FRequested;
    }

    TMD5NodeArray& FNodes;
    TOperationView& FView;
    TFileHasher& FHasher;
    const TListFormat FFormat;
    // Files requested from the hasher, and files reached by the walk: the walk reaches
    // files in the order it announced them, so a file's ticket is its count reached.
    TFileHasher::TTicket FRequested = 0;
    TFileHasher::TTicket FReached = 0;
};

} // namespace

void ScanFolder(const std::string& Folder, TMD5NodeArray& Nodes, TOperationView& View, TFileHasher& Hasher,
                TListFormat Format)
{
    TScan(Nodes, View, Hasher, Format).Walk(Folder);
}

TMakeOutcome MakeCheckfile(const std::string& ChosenFolder, const TMakeSettings& Settings, TOperationView& View)
{
    TMakeOutcome Outcome{TMakeResult::Written, "", NormalisedFolder(ChosenFolder), ""};
    TListTarget Target = Settings.List;
    if (Target.Path.empty())
        Target.Path = CheckfilePathIn(Outcome.Folder);
    Outcome.CheckfilePath = Target.Path;
    TMD5NodeArray Nodes;
    if (!Outcome.Folder.empty()) {
        TFileHasher Hasher(Settings.Jobs, [&View, &Hasher] {
            View.Report(TBytesHashed{Hasher.BytesHashed()});
            return !View.AbortRequested();
        });
        ScanFolder(Outcome.Folder, Nodes, View, Hasher, Target.Format);
    }
    View.Report(TProgress{TStage::Idle, 0, ""});
    if (View.AbortRequested())
        return {TMakeResult::Aborted, "", Outcome.Folder, Outcome.CheckfilePath};
    if (Nodes.empty())
        return {TMakeResult::NoFiles, NoFilesText, Outcome.Folder, Outcome.CheckfilePath};
    View.Report(TProgress{TStage::Writing, 0, ""});
    if (!WriteList(Target, Outcome.Folder, Settings.VersionText, Settings.Clock(), Nodes, Outcome.Text)) {
        Outcome.Result = TMakeResult::WriteFailed;
        return Outcome;
    }
    Outcome.Text = CheckfileSavedLine(Outcome.CheckfilePath);
    return Outcome;
}
