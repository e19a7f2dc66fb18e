// MD5 of many files in the lanes of the multi-buffer kernel, fed by one reader that takes
// one file at a time, whole, in the order of ReadOrder: on a spinning disk the reads then
// follow the platters instead of seeking between files, while the hashing costs what it
// costs in lanes. Files are read into one staging buffer, as many as it holds, and hashed
// in the lanes from there; a file larger than the buffer goes through it piece by piece.
// Codes and digests are those HashFilesInLanes gives (LaneFileHasher.h).
#pragma once

#include <functional>
#include <string>

#include "hash/LaneFileHasher.h"
#include "hash/ReadOrder.h"

inline constexpr std::size_t OrderedStagingBytes = 4 * 1024 * 1024;

struct TReadOrderHooks {
    TPlaceLookup Place = FirstExtentOffset;
    // Told of each file as it is opened to be read, for tests to see the order.
    std::function<void(const std::string& FileName)> Reading;
};

// Pulls up to Window files at a time with NextFiles, reads them in their read order and
// hands every file pulled to Done once with its result, in batches as they finish.
// Returns when NextFiles has no file, or when KeepGoing (asked between reads and rounds
// of hashing) says stop: then the files pulled and not done get HashErrRead. BytesRead,
// when given, is told of every read.
void HashFilesInReadOrder(TLaneKind Kind, unsigned Window, const TLaneNextFiles& NextFiles, const TLaneFilesDone& Done,
                          const TLaneKeepGoing& KeepGoing, const TLaneBytesRead& BytesRead = {},
                          const TReadOrderHooks& Hooks = {});
