#include "ListedFiles.h"

#include "CheckfileFormat.h"
#include "FolderWalk.h"

#include <unordered_set>

namespace {

// Each record's path below the checkfile's folder, with '/' between folders.
void ForEachListedPath(const std::string& CheckfilePath, const std::function<void(std::string&& RelativePath)>& OnPath)
{
    TCheckfileReader Reader;
    std::string Ignored;
    if (!Reader.Open(CheckfilePath, Ignored))
        return;
    TCheckfileRecord Record;
    while (Reader.Next(Record, Ignored) == TCheckfileReader::TStep::Record)
        OnPath(ListedFilePath("", std::move(Record.RelativePath)));
}

} // namespace

void ForEachListedFile(const std::string& CheckfilePath, const std::function<void(const std::string& Path)>& OnFile)
{
    const std::string Base = CheckfileFolder(CheckfilePath);
    ForEachListedPath(CheckfilePath, [&](std::string&& RelativePath) { OnFile(Base + RelativePath); });
}

std::vector<std::string> UnlistedFiles(const std::string& CheckfilePath)
{
    const std::string Base = CheckfileFolder(CheckfilePath);
    std::unordered_set<std::string> Listed;
    ForEachListedPath(CheckfilePath, [&](std::string&& RelativePath) { Listed.insert(std::move(RelativePath)); });
    Listed.insert(CheckfilePath.substr(Base.size()));
    const std::string WalkedFolder = Base.empty() ? "." : Base.substr(0, Base.size() - 1);
    std::vector<std::string> Unlisted;
    ForEachWalkedFile(WalkedFolder, [&](const std::string& Path) {
        std::string RelativePath = Path.substr(WalkedFolder.size() + 1);
        if (!Listed.contains(RelativePath))
            Unlisted.push_back(Base + RelativePath);
    });
    return Unlisted;
}
