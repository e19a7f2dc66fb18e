// What the storage under a path is like: where reading many files at once costs more
// than it gains, whether a file's data is in memory, and how finely modification times
// are kept. One implementation per system.
#pragma once

#include <cstdint>
#include <string>

// Whether a file's data is in memory (the page cache) now.
enum class TResidency { InMemory, OnStorage, Unknown };

// Asks for the first and the last byte of a regular file without waiting for storage
// (Linux's RWF_NOWAIT). Unknown for an empty or irregular file, one that cannot be opened,
// or where the system cannot tell.
TResidency FileResidency(const std::string& File);

// Whether the storage under Path is a spinning disk or an optical drive: from the kernel's
// device tree mounted at SysRoot on Linux (tests give a fake one), from the volume's seek
// penalty on Windows. The disks of hypervisors count as not spinning whatever their flag
// says: it tells what the hypervisor chose to show, not what lies beneath.
bool ReadsBestOneFileAtATime(const std::string& Path, const std::string& SysRoot = "/sys");

// The coarsest step in which the file system holding Path stores modification times, in
// nanoseconds: 2 s on FAT, 1 s where times are kept in whole seconds (SMB/CIFS, NFS may
// round), 1 ns elsewhere.
int64_t TimeResolutionNs(const std::string& Path);
