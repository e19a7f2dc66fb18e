// vloom's words for what the history adds: update's changes and counts, the cause of a
// mismatch, and how much of a list was verified lately; as lines and as --json objects.
#pragma once

#include "cli/JsonText.h"
#include "core/CheckHistory.h"
#include "core/UpdateOperation.h"

#include <cstdint>
#include <string>

// A time in nanoseconds since the epoch as UTC, "2026-12-14 10:00:00.5 UTC".
std::string UtcTimeText(int64_t Ns);

// "new: PATH", "changed: PATH", "gone: PATH"; and {"path","change"}.
std::string ChangeLine(TFileChange Change, const std::string& SafePath);
std::string ChangeJson(TFileChange Change, const std::string& Path);
// "3 new, 1 changed, 0 gone, 996 unchanged; 4 files read, 996 not read".
std::string UpdateCountsLine(const TUpdateCounts& Counts);
// {"summary":{"new",...,"read","not_read","checkfile","error"}}.
std::string UpdateSummaryJson(const TUpdateCounts& Counts, const std::string& ListPath, const std::string& Error = "");

// The line after a mismatch's own; empty when the history cannot tell.
std::string MismatchCauseLine(const TMismatchFinding& Finding, const std::string& SafePath);
// {"cause","recorded_modified"} for CheckedJson; false when the history cannot tell.
bool MismatchCauseJson(const TMismatchFinding& Finding, TJsonObject& Object);

// "Verified in the last 7 days: 10% (of 1000 records), 30 days: 40%, 90 days: 100%".
std::string VerifiedLine(const TVerifiedShares& Shares);
// {"verified":{"records","7_days","30_days","90_days"}}.
std::string VerifiedJson(const TVerifiedShares& Shares);
// "vloom: warning: PATH: PROBLEM", with "; going on without the history" when Unused.
std::string HistoryWarning(const std::string& SafeHistoryPath, const std::string& Problem, bool Unused = true);
