// The order in which one reader takes a window of files so that a spinning disk streams
// rather than seeks: by where their data lies on the device (the first extent that
// FS_IOC_FIEMAP reports), and by inode number where the file system does not tell, as
// inodes are mostly laid out in the order the files were written.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The byte offset on its device of the first data of FileName, nullopt when the file
// cannot be opened, is not a regular file, has no data placed yet (empty, a hole, data
// still waiting in memory) or lies on a file system that does not tell.
std::optional<uint64_t> FirstExtentOffset(const std::string& FileName);

using TPlaceLookup = std::function<std::optional<uint64_t>(const std::string& FileName)>;

// The indices of FileNames in the order to read them: file system by file system, the
// files with a place by place, then the others by inode number; ties keep their order.
// Files that cannot be looked at go last, where their failure costs no seek.
std::vector<unsigned> ReadOrder(const std::vector<std::string>& FileNames, const TPlaceLookup& Place);
