#include "ListedFiles.h"

#include "CheckOperation.h"
#include "CheckfileFormat.h"
#include "ChosenFolder.h"
#include "FolderWalk.h"

#include <unordered_set>

namespace {

// Each record's path below the base folder, with '/' between folders, read as the
// check reads the list.
void ForEachListedPath(const std::string& CheckfilePath, const std::function<void(std::string&& RelativePath)>& OnPath,
                       const std::function<bool()>& KeepGoing)
{
    TCheckfileReader Reader;
    std::string Ignored;
    if (!Reader.Open(CheckfilePath, Ignored))
        return;
    Reader.RecogniseFormats();
    TCheckfileRecord Record;
    while (KeepGoing() && Reader.Next(Record, Ignored) == TCheckfileReader::TStep::Record)
        OnPath(ListedFilePath("", Record));
}

class TAuditWalk final : public TFolderWalk {
public:
    TAuditWalk(const std::string& Base, const std::string& Walked, std::unordered_set<std::string>& Listed,
               const std::function<bool()>& KeepGoing, TAuditFindings& Findings)
        : FBase(Base), FWalked(Walked), FListed(Listed), FKeepGoing(KeepGoing), FFindings(Findings)
    {
    }

private:
    bool OnFolder(const std::string&, std::string_view) override { return true; }

    void OnFile(const std::string& Path, std::string_view) override
    {
        std::string RelativePath(PathBelowFolder(FWalked, Path));
        if (!FListed.contains(RelativePath))
            FFindings.Unlisted.push_back(FBase + RelativePath);
    }

    void OnUnreadableFolder(const std::string& Path, int ErrorNumber) override
    {
        FFindings.UnreadableFolders.emplace_back(Path, ErrorNumber);
    }

    bool AfterEntry(const std::string&) override { return FKeepGoing(); }

    const std::string& FBase;
    const std::string& FWalked;
    const std::unordered_set<std::string>& FListed;
    const std::function<bool()>& FKeepGoing;
    TAuditFindings& FFindings;
};

} // namespace

void ForEachListedFile(const std::string& CheckfilePath, const TCheckSettings& Settings,
                       const std::function<void(const std::string& Path)>& OnFile, const std::function<bool()>& KeepGoing)
{
    const std::string Base = CheckBaseFolder(CheckfilePath, Settings.Base);
    const TSelection Selection(Settings.Selected, Base);
    ForEachListedPath(
        CheckfilePath,
        [&](std::string&& RelativePath) {
            std::string Path = Base + RelativePath;
            if (Selection.Contains(Path))
                OnFile(Path);
        },
        KeepGoing);
}

TAuditFindings AuditFolder(const std::string& CheckfilePath, const std::string& BaseFolder,
                           const std::function<bool()>& KeepGoing)
{
    const std::string Base = CheckBaseFolder(CheckfilePath, BaseFolder);
    std::unordered_set<std::string> Listed;
    ForEachListedPath(CheckfilePath, [&](std::string&& RelativePath) { Listed.insert(std::move(RelativePath)); },
                      KeepGoing);
    if (CheckfilePath.starts_with(Base))
        Listed.insert(CheckfilePath.substr(Base.size()));
    TAuditFindings Findings;
    // A checkfile named without a folder lies in the working folder.
    const std::string Walked = Base.empty() ? "." : NormalisedFolder(Base);
    TAuditWalk(Base, Walked, Listed, KeepGoing, Findings).Walk(Walked);
    return Findings;
}
