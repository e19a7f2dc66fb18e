// What a checkfile lists, set against what its folder holds.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The full path of every file the checkfile lists, in its order, as the check opens
// them; nothing when the checkfile cannot be read.
void ForEachListedFile(const std::string& CheckfilePath, const std::function<void(const std::string& Path)>& OnFile);

// The files below the checkfile's folder that the walk of "Go!" meets and the checkfile
// does not list, the checkfile itself left aside; full paths in walk order.
std::vector<std::string> UnlistedFiles(const std::string& CheckfilePath);
