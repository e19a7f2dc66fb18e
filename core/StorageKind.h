// How many files to read at once when the user named no number. Reading many files at
// once pays wherever seeking is cheap or nothing has to be read from storage; only on
// spinning disks and optical drives, with the data not yet in memory, does seeking between
// files cost more than it gains, and there one file at a time is read. Where seeking is
// cheap and the data must come from storage, reads wait on the device rather than on the
// processors, and more files in flight keep its queue full.
#pragma once

#include "platform/Storage.h"

#include <algorithm>
#include <functional>
#include <string>
#include <thread>

using TResidencyProbe = std::function<TResidency(const std::string& File)>;

// Where the first few files a walk of Path would meet (of Path's folder when Path is a
// file, leaving the file and checkfiles out) lie, as far as Residency tells: OnStorage as
// soon as one does, InMemory when none does and at least one is in memory, else Unknown.
// A few files are asked, and the first one on storage ends the asking.
TResidency SampleResidency(const std::string& Path, const TResidencyProbe& Residency);

// Files in flight where the data must come from storage that seeks cheaply: on a virtual
// disk, eight make a cold tree of small files read fastest, against two.
inline constexpr unsigned StorageReadsInFlight = 8;

// What DefaultJobsFor asks the system; tests answer in its place.
struct TStorageProbe {
    std::string SysRoot = "/sys";
    TResidencyProbe Residency = FileResidency;
    unsigned Processors = std::max(1u, std::thread::hardware_concurrency());
};

// The files to hash at once under Path when the user named no number: one per processor
// where the files are in memory; where they are not (or cannot tell), one where the
// storage reads best one file at a time, and otherwise, with files seen on storage, at
// least StorageReadsInFlight.
unsigned DefaultJobsFor(const std::string& Path, const TStorageProbe& Probe = {});
