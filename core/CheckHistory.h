// What a check learns from, and adds to, the history beside its checkfile: whether a
// mismatch is damage or an edit, which records a rolling check verifies, and how much of
// the list was verified lately. Only entries whose digest is the checkfile's count; the
// history never turns a bad verdict into a good one.
#pragma once

#include "core/History.h"
#include "core/OperationEvents.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <unordered_set>

enum class TMismatchCause {
    Unknown,
    // Size and modification time are still the recorded ones: the contents changed
    // without a write.
    Damaged,
    // The file was written after the recorded modification time.
    Modified,
};

struct TMismatchFinding {
    TMismatchCause Cause = TMismatchCause::Unknown;
    int64_t RecordedModifiedNs = 0;
};

// How much of the list was found intact in the last 7, 30 and 90 days.
struct TVerifiedShares {
    uint64_t Records = 0;
    uint64_t Within7Days = 0;
    uint64_t Within30Days = 0;
    uint64_t Within90Days = 0;
};

// What a rolling check verifies: the records found intact longest ago first, up to a
// share of the list, a number of bytes, or until a time has passed.
struct TRollingBudget {
    double Percent = 0;  // 0: not limited by share
    uint64_t Bytes = 0;  // 0: not limited by size
    int64_t Seconds = 0; // 0: not limited by time
    bool Limited() const { return Percent > 0 || Bytes > 0 || Seconds > 0; }
};

class TCheckHistory {
public:
    // Opens the history beside CheckfilePath, if there is one. Clock gives the times
    // recorded and compared.
    TCheckHistory(const std::string& CheckfilePath, std::function<std::time_t()> Clock);

    bool Exists() const { return FExists; }
    bool Usable() const { return FHistory.Usable(); }
    // Why a history that exists cannot be used (set once it fails).
    const std::string& Problem() const { return FHistory.Problem(); }

    // The paths (as the check names them) a rolling check with Budget verifies, records
    // found intact longest ago first, up to the share and the bytes; never empty while
    // the list has a record. With a time budget, the records not verified since the
    // current round began, in the list's order (the caller stops at the time); a round
    // ends once every record was verified in it.
    std::unordered_set<std::string> Rolling(const TRollingBudget& Budget);

    // Once a record was tested: a match is recorded as found intact, a mismatch is
    // told apart as damage or an edit.
    TMismatchFinding Tested(const TRecordChecked& Record);
    // Commits what the check recorded, then counts the list's records found intact lately.
    TVerifiedShares Finish();
    // Tested records whose entry's digest is not the checkfile's: such entries are ignored.
    uint64_t Disagreeing() const { return FDisagreeing; }

private:
    std::string Key(const std::string& Path) const;
    // Every record of the list with the agreeing entry's time of being found intact (0:
    // never) and size, in the list's order.
    struct TListed {
        std::string Path;
        int64_t IntactAt;
        int64_t Size;
    };
    std::vector<TListed> Listed();

    const std::string FCheckfilePath;
    const std::string FFolder;
    const std::function<std::time_t()> FClock;
    const int64_t FStartNs;
    int64_t FResolution = 1;
    bool FExists = false;
    uint64_t FDisagreeing = 0;
    THistory FHistory;
};
