// The objects --json writes, one a line, with the fields the manual page names.
#pragma once

#include "core/OperationEvents.h"

#include <cstdint>
#include <string>

class TJsonObject;

// check: a tested record, {"path","result","expected","calculated","error","history"},
// fields without a value left out; "history" holds what the history tells of a mismatch.
std::string CheckedJson(const TRecordChecked& Record, const TJsonObject* History = nullptr);
// check --audit: an unlisted file, a file the list does not name; its result reads
// "left-out", as the summary's count of them reads "new" (the text lines' "NEW:").
std::string UnlistedJson(const std::string& Path);
// A path the check was limited to that selects no record of the list.
std::string UnmatchedJson(const std::string& Path, const std::string& Error);
// check: the summary; "new" (unlisted files) only after an audit, "error" only when the
// check could not run, with the reason.
std::string CheckSummaryJson(const TCheckSummary& Summary, const std::string& Error = "");

// make: a file hashed, {"path","md5"}, or left out, {"path","error"}.
std::string HashedJson(const std::string& Path, const std::string& Md5);
std::string LeftOutJson(const std::string& Path, const std::string& Error);
// make: the summary; "error" only when no list was written, with the reason.
std::string MakeSummaryJson(uint64_t Hashed, uint64_t LeftOut, const std::string& ListPath,
                            const std::string& Error = "");
