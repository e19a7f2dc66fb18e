// Checking files against a checkfile: every listed file is hashed again and reported as
// matching, not matching or not testable, followed by a summary.
#pragma once

#include "OperationView.h"

#include <cstdint>
#include <string>

enum class TCheckResult { Completed, Aborted, CannotOpen };

struct TCheckOutcome {
    TCheckResult Result;
    std::string ErrorText; // CannotOpen: the error box text ("Cannot open file ...")
    int64_t Tested = 0;
    int64_t Unreadable = 0;
    int64_t Mismatched = 0;
};

// Listed paths resolve against the checkfile's own folder; '\' and '/' both separate
// folders, and a path that is absolute or climbs out with ".." is not opened. The caller
// clears its lines and its abort flag before, and puts its controls and idle status back
// after. More than one job hashes ahead on worker threads, with the same lines as one.
TCheckOutcome CheckFiles(const std::string& CheckfilePath, TOperationView& View, unsigned Jobs = 1);
