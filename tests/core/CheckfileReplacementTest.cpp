// A checkfile is replaced in one step or not at all, on each system: the new one appears
// whole under the old name with nothing left beside it, and a read-only one (no write
// permission on Linux, the read-only attribute on Windows) is kept as it was.
#include "core/CheckfileFormat.h"

#include "CoreTestSupport.h"
#include "TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(CheckfileReplacement, ANewCheckfileTakesTheOldOnesPlaceWholeAndLeavesNothingBeside)
{
    TTempFolder Root;
    const std::string Path = Root.Path(CheckFileName);
    WriteBytes(Path, "old contents that are longer than the new ones will be, to show no tail is kept\r\n");
    std::string Error;

    ASSERT_TRUE(WriteCheckfile(Root.Path(), "1", 1700000000, {{Root.Path("a.txt"), SumOfA}}, Error)) << Error;

    EXPECT_EQ(RecordsIn(Path), std::vector<std::string>{SumOfA + std::string("|a.txt")});
    EXPECT_EQ(ListingOrder(Root.Path()), std::vector<std::string>{CheckFileName});
}

TEST(CheckfileReplacement, AReadOnlyCheckfileIsKeptWithAClearError)
{
    TTempFolder Root;
    const std::string Path = Root.Path(CheckFileName);
    const std::string Old = "; kept\r\n" + std::string(SumOfAbc) + "|abc.txt\r\n";
    WriteBytes(Path, Old);
    fs::permissions(Path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    std::string Error;

    EXPECT_FALSE(WriteCheckfile(Root.Path(), "1", 1700000000, {{Root.Path("a.txt"), SumOfA}}, Error));

    EXPECT_TRUE(Error.starts_with("Cannot create file")) << Error;
    EXPECT_EQ(ReadBytes(Path), Old);
    EXPECT_EQ(ListingOrder(Root.Path()), std::vector<std::string>{CheckFileName});
    fs::permissions(Path, fs::perms::owner_write, fs::perm_options::add);
}
