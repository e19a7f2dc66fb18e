// The audit: what a list names, set against what its base folder holds.
#pragma once

#include "core/OperationView.h"

#include <cstdint>
#include <string>
#include <vector>

struct TAuditCounts {
    uint64_t Unlisted = 0;
    uint64_t UnsearchedFolders = 0;
};

// Walks the base folder (BaseFolder, else the list's own) as a make would, only where
// Selected (as TCheckSettings::Selected) reaches when any are given, and reports each
// file there that the list at CheckfilePath does not name (TUnlisted, full paths in walk
// order; the list itself aside, under whatever name the walk meets it) and each folder
// whose listing could not be read (TUnsearchedFolder). Stops at the next entry once the
// view asks for an abort.
TAuditCounts AuditFolder(const std::string& CheckfilePath, const std::string& BaseFolder,
                         const std::vector<std::string>& Selected, TOperationView& View);
