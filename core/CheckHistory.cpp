/*
 * Connects a check with the history kept beside its checkfile. Rolling picks the records to verify
 * by when they were last found intact, Tested records matches and classifies mismatches, and
 * Finish commits and counts how much was verified lately. They find entries through Key and heed
 * one only when its digest agrees with the checkfile's. Finish has to come last, because what
 * Rolling and Tested put into the history is committed there.
 */
#include "core/CheckHistory.h"

#include "core/CheckfileFormat.h"
#include "platform/FileWriting.h"
#include "platform/Files.h"
#include "platform/Storage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace {

constexpr int64_t NsPerSecond = 1000000000;
constexpr int64_t SecondsPerDay = 86400;

// Digests as hex, in either case.
bool SameDigest(const std::string& A, const std::string& B)
{
    // The four-iterator form makes digests of different lengths unequal instead of reading past
    // the shorter one.
    return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](char X, char Y) {
        const auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; };
        return Lower(X) == Lower(Y);
    });
}

int64_t NowNs()
{
    // Nanoseconds, the unit of the modification times it is compared with; FClock counts in
    // seconds.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

TCheckHistory::TCheckHistory(const std::string& CheckfilePath, std::function<std::time_t()> Clock)
    : FCheckfilePath(CheckfilePath), FFolder(CheckfileFolder(CheckfilePath)), FClock(std::move(Clock)),
      FStartNs(NowNs())
{
    const std::string Path = HistoryPathFor(CheckfilePath);
    TPathKind Kind{};
    FExists = KindOfPath(Path, Kind) == 0;
    if (FExists && FHistory.Open(Path, false))
        FResolution = TimeResolutionNs(FFolder.empty() ? "." : FFolder);
}

std::string TCheckHistory::Key(const std::string& Path) const
{
    // With the folder "sums/", "sums/a/b" becomes "a/b". The min keeps substr from throwing when
    // Path is shorter than the folder.
    return Path.substr(std::min(FFolder.size(), Path.size()));
}

std::vector<TCheckHistory::TListed> TCheckHistory::Listed()
{
    std::vector<TListed> Records;
    TCheckfileReader Reader;
    std::string Ignored;
    if (!Reader.Open(FCheckfilePath, Ignored))
        return Records;
    TCheckfileRecord Record;
    while (FHistory.Usable() && Reader.Next(Record, Ignored) == TCheckfileReader::TStep::Record) {
        TListed Listed{ListedFilePath(FFolder, Record), 0, 0};
        const std::optional<THistoryEntry> Entry = FHistory.Find(Key(Listed.Path));
        // Without an agreeing entry the record counts as never found intact, and its size comes
        // from the file itself, or stays 0 if that cannot be looked up.
        if (Entry && SameDigest(Entry->Digest, Record.ExpectedSum)) {
            Listed.IntactAt = Entry->IntactAt.value_or(0);
            Listed.Size = Entry->Facts.Size;
        } else if (TFileFacts Status; FactsOfPath(Listed.Path, Status)) {
            Listed.Size = static_cast<int64_t>(Status.Size);
        }
        Records.push_back(std::move(Listed));
    }
    return Records;
}

std::unordered_set<std::string> TCheckHistory::Rolling(const TRollingBudget& Budget)
{
    std::vector<TListed> Records = Listed();
    std::unordered_set<std::string> Chosen;
    // Rounded up, so that a small share still picks something: 25 percent of 10 records is 2.5,
    // taken as 3.
    const auto Share =
        Budget.Percent > 0
            ? static_cast<std::size_t>(std::ceil(static_cast<double>(Records.size()) * Budget.Percent / 100))
            : Records.size();
    if (Budget.Seconds > 0) {
        // A round ends once every record was verified since it began; within one, the
        // records still due are those found intact longest ago, taken in the list's order.
        const int64_t Now = FClock();
        int64_t RoundStart = FHistory.Value("round_start").value_or(Now);
        const auto Due = [&RoundStart](const TListed& Each) { return Each.IntactAt < RoundStart; };
        // Due holds RoundStart by reference, so moving it changes what the erase below keeps: with
        // Now + 1, a record found intact at Now is due again.
        if (std::none_of(Records.begin(), Records.end(), Due))
            RoundStart = Now + 1;
        FHistory.SetValue("round_start", RoundStart);
        std::erase_if(Records, [&Due](const TListed& Each) { return !Due(Each); });
    } else {
        // Records never found intact have 0 and come first; equal times keep the list's order.
        std::stable_sort(Records.begin(), Records.end(),
                         [](const TListed& A, const TListed& B) { return A.IntactAt < B.IntactAt; });
    }
    uint64_t Bytes = 0;
    for (const TListed& Each : Records) {
        if (Chosen.size() >= Share)
            break;
        Bytes += static_cast<uint64_t>(Each.Size);
        // The first record is taken whatever its size, so the budget cannot leave the choice
        // empty. With a budget of 100 and sizes 60, 50 and 10, the second makes 110 and ends the
        // loop; the 10 is not tried.
        if (Budget.Bytes > 0 && Bytes > Budget.Bytes && !Chosen.empty())
            break;
        Chosen.insert(Each.Path);
    }
    return Chosen;
}

TMismatchFinding TCheckHistory::Tested(const TRecordChecked& Record)
{
    TMismatchFinding Finding;
    if (!FHistory.Usable() || (Record.Outcome != TRecordOutcome::Match && Record.Outcome != TRecordOutcome::Mismatch))
        return Finding;
    const std::string RecordKey = Key(Record.Path);
    const std::optional<THistoryEntry> Entry = FHistory.Find(RecordKey);
    const bool Agrees = Entry && SameDigest(Entry->Digest, Record.Expected);
    FDisagreeing += Entry && !Agrees;
    TRecordedFacts Facts;
    if (!ReadFileFacts(Record.Path, Facts))
        return Finding;
    const bool SameFacts =
        Agrees && Entry->Facts.Size == Facts.Size && SameTime(Entry->Facts.ModifiedNs, Facts.ModifiedNs, FResolution);
    if (Record.Outcome == TRecordOutcome::Match) {
        const int64_t Now = FClock();
        if (SameFacts)
            FHistory.MarkIntact(RecordKey, Now);
        // A file last written before the check began holds what was read: its facts go
        // with the digest. One written since is left for the next update.
        else if (Facts.ModifiedNs + FResolution <= FStartNs)
            FHistory.Put(RecordKey, {Facts, Record.Expected, Now, 0, Now});
        return Finding;
    }
    if (!Agrees)
        return Finding;
    // Unless one of the two cases below applies, the cause stays Unknown, as when the modification
    // time is well before the recorded one.
    Finding.RecordedModifiedNs = Entry->Facts.ModifiedNs;
    if (SameFacts)
        Finding.Cause = TMismatchCause::Damaged;
    else if (Facts.ModifiedNs - Entry->Facts.ModifiedNs >= FResolution)
        Finding.Cause = TMismatchCause::Modified;
    return Finding;
}

TVerifiedShares TCheckHistory::Finish()
{
    TVerifiedShares Shares;
    if (!FHistory.Commit())
        return Shares;
    const int64_t Now = FClock();
    // Read again after the commit, so the times this check recorded are counted. The shares nest:
    // a record found intact 10 days ago counts for 30 and 90 days, not for 7.
    for (const TListed& Each : Listed()) {
        ++Shares.Records;
        if (Each.IntactAt == 0)
            continue;
        Shares.Within7Days += Each.IntactAt >= Now - 7 * SecondsPerDay;
        Shares.Within30Days += Each.IntactAt >= Now - 30 * SecondsPerDay;
        Shares.Within90Days += Each.IntactAt >= Now - 90 * SecondsPerDay;
    }
    return Shares;
}
