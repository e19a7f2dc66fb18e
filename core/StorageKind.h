// How many files to read at once when the user named no number. Reading many files at
// once pays wherever seeking is cheap or nothing has to be read from storage; only on
// spinning disks and optical drives, with the data not yet in memory, does seeking between
// files cost more than it gains, and there one file at a time is read.
#pragma once

#include "platform/Storage.h"

#include <algorithm>
#include <functional>
#include <string>
#include <thread>

using TResidencyProbe = std::function<TResidency(const std::string& File)>;

// Whether the first few files a walk of Path would meet (of Path's folder when Path is a
// file, leaving the file and checkfiles out) are all in memory, as far as Residency tells.
// A few files are asked, and the first one on storage ends the asking.
bool SampleIsInMemory(const std::string& Path, const TResidencyProbe& Residency);

// What DefaultJobsFor asks the system; tests answer in its place.
struct TStorageProbe {
    std::string SysRoot = "/sys";
    TResidencyProbe Residency = FileResidency;
    unsigned Processors = std::max(1u, std::thread::hardware_concurrency());
};

// The files to hash at once under Path when the user named no number: one where the
// storage reads best one file at a time and the files are not in memory, else one per
// processor.
unsigned DefaultJobsFor(const std::string& Path, const TStorageProbe& Probe = {});
