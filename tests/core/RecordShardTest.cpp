#include "core/RecordShard.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct TShardCase {
    std::string Path;
    unsigned Count;
    unsigned Expected; // 1 + the MD5's first eight bytes, big-endian, mod Count, computed apart
};

class RecordShardTest : public testing::TestWithParam<TShardCase> {};

// The part is the documented function of the listed bytes, so any machine, and any
// other program, puts a record in the same part.
TEST_P(RecordShardTest, IsTheDocumentedFunctionOfThePathAsListed)
{
    EXPECT_EQ(RecordShardOf(GetParam().Path, GetParam().Count), GetParam().Expected);
    for (unsigned Index = 1; Index <= GetParam().Count && Index <= 8; ++Index)
        EXPECT_EQ(ShardHolds({Index, GetParam().Count}, GetParam().Path), Index == GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, RecordShardTest,
                         testing::Values(TShardCase{"", 3, 3}, TShardCase{"a", 1, 1}, TShardCase{"a", 2, 1},
                                         // The separators as written decide too.
                                         TShardCase{"docs\\readme.txt", 4, 3}, TShardCase{"docs/readme.txt", 4, 2},
                                         TShardCase{"photos\\2024\\x.jpg", 7, 1},
                                         TShardCase{"\xff\xfe name", 1000, 585},
                                         TShardCase{std::string(300, 'x'), 65536, 39078}));

} // namespace
