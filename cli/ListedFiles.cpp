#include "ListedFiles.h"

#include "Checkfile.h"
#include "FolderWalk.h"

#include <algorithm>
#include <unordered_set>

namespace {

// The checkfile's folder with its trailing '/', empty for a bare name; listed paths
// are shown below it.
std::string BaseFolder(const std::string& CheckfilePath)
{
    return CheckfilePath.substr(0, CheckfilePath.find_last_of('/') + 1);
}

// A reader takes '\' and '/' alike between folders.
void ForEachListedPath(const std::string& CheckfilePath, const std::function<void(std::string&& RelativePath)>& OnPath)
{
    TCheckfileReader Reader;
    std::string Ignored;
    if (!Reader.Open(CheckfilePath, Ignored))
        return;
    TCheckfileRecord Record;
    while (Reader.Next(Record, Ignored) == TCheckfileReader::TStep::Record) {
        std::replace(Record.RelativePath.begin(), Record.RelativePath.end(), '\\', '/');
        OnPath(std::move(Record.RelativePath));
    }
}

} // namespace

void ForEachListedFile(const std::string& CheckfilePath, const std::function<void(const std::string& Path)>& OnFile)
{
    const std::string Base = BaseFolder(CheckfilePath);
    ForEachListedPath(CheckfilePath, [&](std::string&& RelativePath) { OnFile(Base + RelativePath); });
}

std::vector<std::string> UnlistedFiles(const std::string& CheckfilePath)
{
    const std::string Base = BaseFolder(CheckfilePath);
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
