// How many files to read at once when the user named no number. Reading many files at
// once pays wherever seeking is cheap or nothing has to be read from storage; only on
// spinning disks and optical drives, with the data not yet in memory, does seeking between
// files cost more than it gains, and there one file at a time is read.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <thread>

// Whether a file's data is in memory (the page cache) now.
enum class TResidency { InMemory, OnStorage, Unknown };

// Asks the kernel for the first and the last byte of a regular file without waiting for
// storage (RWF_NOWAIT). Unknown for an empty or irregular file, one that cannot be opened,
// or one whose file system cannot tell.
TResidency FileResidency(const std::string& File);

using TResidencyProbe = std::function<TResidency(const std::string& File)>;

// Whether the storage under Path is a spinning disk or an optical drive, from the kernel's
// device tree mounted at SysRoot (tests give a fake one). The disks of hypervisors count
// as not spinning whatever their flag says: it tells what the hypervisor chose to show,
// not what lies beneath.
bool ReadsBestOneFileAtATime(const std::string& Path, const std::string& SysRoot = "/sys");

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
