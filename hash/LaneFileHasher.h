// MD5 of many files at once, one file per lane of the multi-buffer kernel (MD5Lanes.h).
// Each file gets the code and digest HashFileWithProgress(HashTypeMD5, ...) gives it:
// HashErrOpen for what TReadOnlyFile would refuse (missing, folder, FIFO, device, locked),
// HashErrRead for a failed read or a file that ended before its size, HashErrChanged for
// one that changed while it was read; every file is read to its end, whatever size it
// claims. Files are read in 32 KiB blocks, so
// the buffers take LaneFileBufferBytes per lane (about 1 MiB with 32 lanes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hash/MD5Lanes.h"

inline constexpr std::size_t LaneFileBufferBytes = 64 + 32 * 1024 + 128;

// The most descriptors HashFilesInLanes holds open at once with lanes of Kind: the files
// in its lanes, as many opened ahead, and those waiting to be closed with the next batch.
unsigned LaneFileDescriptors(TLaneKind Kind);

struct TLaneFile {
    uint64_t Ticket; // the caller's name for the file, handed back with its result
    std::string FileName;
};

struct TLaneResult {
    uint64_t Ticket;
    int32_t Code;
    std::string Digest; // empty unless Code is HashErrNone
};

// Fills up to Most of Files and returns how many; fewer when there are no more for now.
// Files are pulled a batch at a time so that a caller sharing them among threads takes
// its lock once a batch.
typedef std::function<unsigned(TLaneFile* Files, unsigned Most)> TLaneNextFiles;
// The results of files that finished, in the order they did; the callee may move them
// out.
typedef std::function<void(std::vector<TLaneResult>& Results)> TLaneFilesDone;
// Asked between rounds of work (each at most one 32 KiB block per lane, or one batch of
// reads and opens), and while a batch is awaited (TLaneReader::ReadAndOpen); false stops
// at once, giving up the reads in flight.
typedef std::function<bool()> TLaneKeepGoing;
// The bytes of the files that a round of reads brought in to be hashed.
typedef std::function<void(uint64_t Bytes)> TLaneBytesRead;

// Pulls files with NextFiles into free lanes, in the order pulled, opening at most as many
// again ahead of them, and hands every file pulled to Done once with its result, a batch
// after each round of work and always before pulling again. Returns when NextFiles has
// no file while no lane is busy, or when KeepGoing says stop: then the files pulled and
// not done get HashErrRead and no more files are pulled. Kind is capped as
// MD5SupportedLaneKind does. BytesRead, when given, is told after every round of reads.
void HashFilesInLanes(TLaneKind Kind, const TLaneNextFiles& NextFiles, const TLaneFilesDone& Done,
                      const TLaneKeepGoing& KeepGoing, const TLaneBytesRead& BytesRead = {});
