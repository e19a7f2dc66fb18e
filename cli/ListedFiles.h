// What a checkfile lists, set against what its folder holds.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The full path of every file the checkfile lists, in its order, as the check opens
// them; nothing when the checkfile cannot be read. Stops soon after KeepGoing returns
// false.
void ForEachListedFile(const std::string& CheckfilePath, const std::function<void(const std::string& Path)>& OnFile,
                       const std::function<bool()>& KeepGoing);

struct TAuditFindings {
    // Files below the checkfile's folder that the walk of a make meets and the checkfile
    // does not list, the checkfile itself left aside; full paths in walk order.
    std::vector<std::string> Unlisted;
    // Folders whose listing could not be read, with the system's error number.
    std::vector<std::pair<std::string, int>> UnreadableFolders;
};

// Walks the checkfile's folder as a make would; stops at the next entry once KeepGoing
// returns false.
TAuditFindings AuditFolder(const std::string& CheckfilePath, const std::function<bool()>& KeepGoing);
