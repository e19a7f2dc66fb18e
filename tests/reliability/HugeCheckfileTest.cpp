#include "core/CheckOperation.h"
#include "core/CheckfileFormat.h"

#include "CoreTestSupport.h"
#include "ReliabilitySupport.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t GiB = uint64_t{1} << 30;
constexpr long MemoryBoundKiB = 64 * 1024;

// A checkfile of one line of a gigabyte, then a record: the check reads it with bounded
// memory, takes the long line's path cut at the limit, and goes on.
TEST(HugeCheckfile, GigabyteLineIsCheckedWithBoundedMemory)
{
    TTempFolder Root;
    const std::string Checkfile = Root.Path() + "/huge.MD5";
    Root.Make("a.txt", "a");
    WriteRepeated(Checkfile, {{SumOfA + std::string("|")}, {"p", GiB}, {"\r\n"}, {SumOfA + std::string("|a.txt\r\n")}});
    const long MemoryBefore = PeakResidentKiB();

    TRecordingView View;
    TCheckOutcome Outcome = CheckFiles(Checkfile, View);

    EXPECT_LT(PeakResidentKiB() - MemoryBefore, MemoryBoundKiB);
    EXPECT_EQ(Outcome.Result, TCheckResult::Completed);
    EXPECT_EQ(View.Lines,
              (std::vector<std::string>{"Testing MD5 sums in " + Checkfile,
                                        "ERROR: Could not open file (" + Root.Path() + "/"
                                            + std::string(MaxRelativePathLength, 'p') + ")",
                                        "OK: " + Root.Path() + "/a.txt", "Operation complete.", "", "1 files tested.",
                                        "1 files could not be tested. Either they could not be opened or were not "
                                        "there."}));
}

} // namespace
