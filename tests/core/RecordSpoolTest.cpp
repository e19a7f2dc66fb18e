#include "core/RecordSpool.h"

#include "TestFiles.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> LinesOf(TRecordSpool& Spool)
{
    std::vector<std::string> Lines;
    EXPECT_TRUE(Spool.ForEachLine([&Lines](const std::string& Line) {
        Lines.push_back(Line);
        return true;
    }));
    return Lines;
}

// Lines of every length, across the spool's blocks, come back whole and in order, and
// the spool leaves no name in its folder. Linux shows none while it is used either;
// Windows cannot make a file without a name, and removes its hidden one on closing.
TEST(RecordSpoolTest, GivesBackEveryLineWholeInOrderAndLeavesNoName)
{
    TTempFolder Root;
    std::vector<std::string> Written;
    {
        TRecordSpool Spool({Root.Path()});
        for (std::size_t Index = 0; Index < 3000; ++Index) {
            std::string Line(Index * 7 % 10050, static_cast<char>('a' + Index % 26));
            Line += Index % 2 ? "\r\n" : "\n";
            Written.push_back(Line);
            Spool.Add(Line);
        }
        EXPECT_EQ(Spool.Error(), 0);
        EXPECT_EQ(Spool.Count(), Written.size());
#ifndef _WIN32
        EXPECT_EQ(ListingOrder(Root.Path()), std::vector<std::string>{});
#endif
        EXPECT_EQ(LinesOf(Spool), Written);
        // Read twice, the same lines.
        EXPECT_EQ(LinesOf(Spool), Written);
    }
    EXPECT_EQ(ListingOrder(Root.Path()), std::vector<std::string>{});
}

TEST(RecordSpoolTest, StopsWhereTheWriterStops)
{
    TTempFolder Root;
    TRecordSpool Spool({Root.Path()});
    for (const char* Line : {"one\n", "two\n", "three\n"})
        Spool.Add(Line);
    std::vector<std::string> Taken;
    EXPECT_FALSE(Spool.ForEachLine([&Taken](const std::string& Line) {
        Taken.push_back(Line);
        return Taken.size() < 2;
    }));
    EXPECT_EQ(Taken, (std::vector<std::string>{"one\n", "two\n"}));
}

// A folder where no file can be made is passed over for the next; with none left the
// lines are still counted, and reading them back fails with the reason.
TEST(RecordSpoolTest, TakesTheNextFolderAndFailsWithTheReasonWhenNoneWill)
{
    TTempFolder Root;
    TRecordSpool Next({Root.Path("missing"), Root.Path()});
    Next.Add("kept\n");
    EXPECT_EQ(Next.Error(), 0);
    EXPECT_EQ(LinesOf(Next), std::vector<std::string>{"kept\n"});

    TRecordSpool None({Root.Path("missing"), Root.Path("also missing")});
    None.Add("lost\n");
    EXPECT_EQ(None.Count(), 1u);
    EXPECT_EQ(None.Error(), ENOENT);
    errno = 0;
    EXPECT_FALSE(None.ForEachLine([](const std::string&) { return true; }));
    EXPECT_EQ(errno, ENOENT);
}

} // namespace
