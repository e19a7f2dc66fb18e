// The history database on its own: the time rule, runs that resume, and entries.
#include "core/History.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

TEST(HistoryTest, TimesAreTheSameWithinTheFileSystemsStep)
{
    // The cases fit one rule: two times match when their gap is strictly below Resolution. At a 2
    // s step, 5 s and 7 s are exactly one step apart and so differ; at a step of 1 only equal
    // times match.
    struct TCase {
        int64_t A, B, Resolution;
        bool Same;
    };
    constexpr int64_t Second = 1000000000;
    const TCase Cases[] = {
        {5 * Second + 1, 5 * Second + 1, 1, true},
        {5 * Second + 1, 5 * Second + 2, 1, false},
        // FAT rounds up to the next even second.
        {5 * Second + 300, 6 * Second, 2 * Second, true},
        {5 * Second, 7 * Second, 2 * Second, false},
        {5 * Second + 999, 5 * Second, Second, true},
        {6 * Second, 5 * Second, Second, false},
    };
    for (const TCase& Case : Cases) {
        EXPECT_EQ(SameTime(Case.A, Case.B, Case.Resolution), Case.Same) << Case.A << " " << Case.B;
        // Swapped arguments must give the same answer, whichever time is the later one.
        EXPECT_EQ(SameTime(Case.B, Case.A, Case.Resolution), Case.Same) << Case.B << " " << Case.A;
    }
}

TEST(HistoryTest, LiesBesideTheCheckfileBehindADot)
{
    EXPECT_EQ(HistoryPathFor("/a/b/VLOOM-sums.MD5"), "/a/b/.VLOOM-sums.MD5.history");
    // With no folder in the path, the result has none either.
    EXPECT_EQ(HistoryPathFor("list.md5"), ".list.md5.history");
}

TEST(HistoryTest, ARunThatNeverFinishedGoesOnWithItsEntries)
{
    TTempFolder Folder;
    const std::string Path = Folder.Path(".h");
    const THistoryEntry Entry{{7, 123456789, 1, 2}, "0123456789abcdef0123456789abcdef", 1700000000, 0, std::nullopt};
    // Declared outside the block because the run number is compared again after the first THistory
    // is gone.
    int64_t First = 0;
    {
        THistory History;
        ASSERT_TRUE(History.Open(Path, true)) << History.Problem();
        First = History.BeginRun();
        EXPECT_FALSE(History.ResumesRun());
        THistoryEntry Hashed = Entry;
        Hashed.HashedRun = First;
        // Names are bytes, not text.
        History.Put(std::string("a\0b\xff", 4), Hashed);
        // The block ends with the entry committed but without FinishRun, which leaves the run open
        // for the next THistory.
        ASSERT_TRUE(History.Commit());
    }
    THistory History;
    // Opening a missing file with false fails, and the same object can still open another path
    // afterwards.
    EXPECT_FALSE(History.Open(Folder.Path(".none"), false));
    ASSERT_TRUE(History.Open(Path, false)) << History.Problem();
    EXPECT_EQ(History.BeginRun(), First);
    EXPECT_TRUE(History.ResumesRun());
    const std::optional<THistoryEntry> Found = History.Find(std::string("a\0b\xff", 4));
    ASSERT_TRUE(Found);
    EXPECT_EQ(Found->Digest, Entry.Digest);
    EXPECT_EQ(Found->Facts.ModifiedNs, Entry.Facts.ModifiedNs);
    EXPECT_EQ(Found->HashedRun, First);
    EXPECT_FALSE(Found->IntactAt);
    // This would find the entry if the stored name were cut at its zero byte.
    EXPECT_FALSE(History.Find("a"));
    History.FinishRun();
    // Only a finished run makes BeginRun move on to the next number.
    EXPECT_EQ(History.BeginRun(), First + 1);
    EXPECT_FALSE(History.ResumesRun());
}

} // namespace
