/*
 * Compares a folder with a list and reports the files the list lacks. The list is read into a set
 * of relative paths before the walk begins; each file met is then reduced to the same relative
 * form and looked up in that set, so both sides must spell a path alike. The selection narrows
 * which folders are entered and which files count. Findings go to the view as they turn up, and
 * the totals come back when the walk ends.
 */
#include "core/FolderAudit.h"

#include "core/CheckOperation.h"
#include "core/CheckfileFormat.h"
#include "core/ChosenFolder.h"
#include "core/FolderWalk.h"

#include "platform/Files.h"

#include <functional>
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
    // Rules is copied into the base class; the other arguments are kept by reference and must
    // outlive the walk.
    TAuditWalk(const std::string& Base, const std::string& Walked, std::unordered_set<std::string>& Listed,
               TSelection& Selection, TOperationView& View, const TWalkRules& Rules)
        : TFolderWalk(Rules), FBase(Base), FWalked(Walked), FListed(Listed), FSelection(Selection), FView(View)
    {
    }

    const TAuditCounts& Counts() const { return FCounts; }

private:
    bool OnFolder(const std::string& Path, std::string_view) override
    {
        // Rebuilt on FBase instead of using Path as it is: with an empty base the walk starts at
        // ".", while the selection works with paths that begin with the base.
        const std::string Folder = FBase + std::string(PathBelowFolder(FWalked, Path));
        return FSelection.Contains(Folder) || FSelection.LeadsInto(Folder);
    }

    void OnFile(const std::string& Path, std::string_view) override
    {
        std::string RelativePath(PathBelowFolder(FWalked, Path));
        if (FListed.contains(RelativePath) || !FSelection.Contains(FBase + RelativePath))
            return;
        ++FCounts.Unlisted;
        FView.Report(TUnlisted{FBase + RelativePath});
    }

    void OnUnreadableFolder(const std::string& Path, int ErrorNumber) override
    {
        ++FCounts.UnsearchedFolders;
        FView.Report(TUnsearchedFolder{Path, ErrorNumber});
    }

    // A false ends one folder's loop; the loops above it ask again, so the whole walk unwinds
    // while the view keeps asking for the abort.
    bool AfterEntry(const std::string&) override { return !FView.AbortRequested(); }

    const std::string& FBase;
    const std::string& FWalked;
    const std::unordered_set<std::string>& FListed;
    TSelection& FSelection;
    TOperationView& FView;
    TAuditCounts FCounts;
};

} // namespace

TAuditCounts AuditFolder(const std::string& CheckfilePath, const std::string& BaseFolder,
                         const std::vector<std::string>& Selected, TOperationView& View)
{
    const std::string Base = CheckBaseFolder(CheckfilePath, BaseFolder);
    TSelection Selection(Selected, Base);
    std::unordered_set<std::string> Listed;
    ForEachListedPath(
        CheckfilePath, [&](std::string&& RelativePath) { Listed.insert(std::move(RelativePath)); },
        [&View] { return !View.AbortRequested(); });
    // The list itself is no new file, under whatever name the walk meets it.
    TWalkRules Rules;
    TFileFacts Status;
    if (FactsOfPath(CheckfilePath, Status))
        Rules.Unlisted.push_back({Status.Device, Status.Inode});
    // A checkfile named without a folder lies in the working folder.
    const std::string Walked = Base.empty() ? "." : NormalisedFolder(Base);
    // Rules names no ListFormat, so a file whose name a list could not hold is met like any other
    // and reported as unlisted.
    TAuditWalk Walk(Base, Walked, Listed, Selection, View, Rules);
    Walk.Walk(Walked);
    return Walk.Counts();
}
