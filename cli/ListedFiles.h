// What a checkfile lists, set against what its folder holds.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct TAuditFindings {
    // Files below the base folder that the walk of a make meets and the checkfile
    // does not list, the checkfile itself left aside; full paths in walk order.
    std::vector<std::string> Unlisted;
    // Folders whose listing could not be read, with the system's error number.
    std::vector<std::pair<std::string, int>> UnreadableFolders;
};

// Walks the base folder (BaseFolder, else the list's own) as a make would, only where
// Selected (as TCheckSettings::Selected) reaches when any are given; stops at the next
// entry once KeepGoing returns false.
TAuditFindings AuditFolder(const std::string& CheckfilePath, const std::string& BaseFolder,
                           const std::vector<std::string>& Selected, const std::function<bool()>& KeepGoing);
