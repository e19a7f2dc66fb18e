// What a checkfile lists, set against what its folder holds.
#pragma once

#include "CheckOperation.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The full path of every file the list names, in its order, as a check with Settings
// (base folder and selection) opens them; nothing when the list cannot be read. Stops
// soon after KeepGoing returns false.
void ForEachListedFile(const std::string& CheckfilePath, const TCheckSettings& Settings,
                       const std::function<void(const std::string& Path)>& OnFile, const std::function<bool()>& KeepGoing);

struct TAuditFindings {
    // Files below the base folder that the walk of a make meets and the checkfile
    // does not list, the checkfile itself left aside; full paths in walk order.
    std::vector<std::string> Unlisted;
    // Folders whose listing could not be read, with the system's error number.
    std::vector<std::pair<std::string, int>> UnreadableFolders;
};

// Walks the base folder (BaseFolder, else the list's own) as a make would; stops at the
// next entry once KeepGoing returns false.
TAuditFindings AuditFolder(const std::string& CheckfilePath, const std::string& BaseFolder,
                           const std::function<bool()>& KeepGoing);
