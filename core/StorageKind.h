// Whether the storage under a path is best read one file at a time: on spinning disks
// and optical drives, seeking between files costs more than reading ahead gains.
#pragma once

#include <string>

// SysRoot is where the kernel's device tree is mounted; tests give a fake one.
bool ReadsBestOneFileAtATime(const std::string& Path, const std::string& SysRoot = "/sys");

// The files to hash at once under Path when the user named no number: one on such
// storage, else one per processor.
unsigned DefaultJobsFor(const std::string& Path);
