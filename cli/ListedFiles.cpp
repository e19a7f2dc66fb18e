/*
 * Finds the files below a checkfile's base folder that the checkfile does not list. AuditFolder
 * first reads the listed paths into a set, then walks the folder and looks up each file it meets,
 * so the reading must come before the walk. The set holds paths relative to the base folder, while
 * the selection and the unlisted files use paths with the base in front. KeepGoing is asked in
 * both passes, and a stop returns the findings gathered so far.
 */
#include "ListedFiles.h"

#include "CheckOperation.h"
#include "CheckfileFormat.h"
#include "ChosenFolder.h"
#include "FolderWalk.h"

#include <sys/stat.h>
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
    TCheckfileRecord Record;
    while (KeepGoing() && Reader.Next(Record, Ignored) == TCheckfileReader::TStep::Record)
        OnPath(ListedFilePath("", Record));
}

// Only the folders the selection reaches are entered, and only files it holds looked at.
class TAuditWalk final : public TFolderWalk {
public:
    TAuditWalk(const std::string& Base, const std::string& Walked, std::unordered_set<std::string>& Listed,
               TSelection& Selection, const std::function<bool()>& KeepGoing, const TWalkRules& Rules,
               TAuditFindings& Findings)
        : TFolderWalk(Rules), FBase(Base), FWalked(Walked), FListed(Listed), FSelection(Selection), FKeepGoing(KeepGoing),
          FFindings(Findings)
    {
    }

private:
    bool OnFolder(const std::string& Path, std::string_view) override
    {
        // The walked folder can be spelled differently from the base, as "." is for an empty one,
        // so its prefix is exchanged for FBase before the selection is asked.
        const std::string Folder = FBase + std::string(PathBelowFolder(FWalked, Path));
        // LeadsInto admits a folder that is not selected itself but lies above something that is:
        // with a/b selected, a has to be entered.
        return FSelection.Contains(Folder) || FSelection.LeadsInto(Folder);
    }

    void OnFile(const std::string& Path, std::string_view) override
    {
        std::string RelativePath(PathBelowFolder(FWalked, Path));
        if (!FListed.contains(RelativePath) && FSelection.Contains(FBase + RelativePath))
            FFindings.Unlisted.push_back(FBase + RelativePath);
    }

    void OnUnreadableFolder(const std::string& Path, int ErrorNumber) override
    {
        FFindings.UnreadableFolders.emplace_back(Path, ErrorNumber);
    }

    bool AfterEntry(const std::string&) override { return FKeepGoing(); }

    // These refer to locals and parameters of AuditFolder, so a walk must not outlive that call;
    // there it is a temporary.
    const std::string& FBase;
    const std::string& FWalked;
    const std::unordered_set<std::string>& FListed;
    TSelection& FSelection;
    const std::function<bool()>& FKeepGoing;
    TAuditFindings& FFindings;
};

} // namespace

TAuditFindings AuditFolder(const std::string& CheckfilePath, const std::string& BaseFolder,
                           const std::vector<std::string>& Selected, const std::function<bool()>& KeepGoing)
{
    const std::string Base = CheckBaseFolder(CheckfilePath, BaseFolder);
    TSelection Selection(Selected, Base);
    std::unordered_set<std::string> Listed;
    ForEachListedPath(CheckfilePath, [&](std::string&& RelativePath) { Listed.insert(std::move(RelativePath)); },
                      KeepGoing);
    // The list itself is no new file, under whatever name the walk meets it.
    TWalkRules Rules;
    struct stat Status {};
    // Device and inode identify the file however its path is spelled, and stat follows a link to
    // its target. If stat fails, no file is set aside.
    if (stat(CheckfilePath.c_str(), &Status) == 0)
        Rules.Unlisted.push_back({Status.st_dev, Status.st_ino});
    TAuditFindings Findings;
    // A checkfile named without a folder lies in the working folder.
    const std::string Walked = Base.empty() ? "." : NormalisedFolder(Base);
    TAuditWalk(Base, Walked, Listed, Selection, KeepGoing, Rules, Findings).Walk(Walked);
    return Findings;
}
