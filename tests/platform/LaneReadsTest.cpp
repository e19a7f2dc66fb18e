// A batch of reads and opens, as the lane scheduler hands it over: each read gets its
// bytes, the end of its file or its failure, each open its file or -1, whichever way the
// system keeps them in flight (Linux's ring or plain calls, Windows' reader threads).
#include <gtest/gtest.h>

#include <string>

#include "TestFiles.h"
#include "platform/Files.h"
#include "platform/LaneReads.h"

namespace {

// Steps of 7 through 26 letters give a, h, o, v, c and so on, and as 7 and 26 share no factor the
// text repeats only every 26 bytes. A read from 8192 therefore starts with 'o' (8192 % 26 = 2),
// and bytes taken from offset 0 by mistake would not compare equal.
std::string Numbered(std::size_t Size)
{
    std::string Text(Size, '\0');
    for (std::size_t Index = 0; Index < Size; ++Index)
        Text[Index] = static_cast<char>('a' + Index * 7 % 26);
    return Text;
}

class PlatformLaneReads : public ::testing::TestWithParam<bool> {};

} // namespace

TEST_P(PlatformLaneReads, ABatchGivesEachReadItsBytesAndEachOpenItsFile)
{
    TTempFolder Folder;
    const std::string Long = Numbered(10000);
    const int First = OpenForReading(Folder.Make("first", Long).c_str(), HashedFileOpenFlags);
    const int Second = OpenForReading(Folder.Make("second", Long.substr(0, 5000)).c_str(), HashedFileOpenFlags);
    const std::string Third = Folder.Make("third", "c");
    const std::string Missing = Folder.Path("missing");
    ASSERT_GE(First, 0);
    ASSERT_GE(Second, 0);
    std::string Buffers[4] = {std::string(4096, '\0'), std::string(4096, '\0'), std::string(4096, '\0'),
                              std::string(4096, '\0')};
    const auto Into = [&Buffers](int Index) { return reinterpret_cast<uint8_t*>(Buffers[Index].data()); };
    // In turn: a full read, one cut short by the end of the file, another in the second file, one
    // that starts exactly at the end, and one on a bad descriptor. The last two may share a
    // buffer, as neither should deliver bytes.
    TLaneRead Reads[] = {{First, Into(0), 4096, 0, 0},
                         {First, Into(1), 4096, 8192, 0},
                         {Second, Into(2), 4096, 1000, 0},
                         {Second, Into(3), 4096, 5000, 0},
                         {-1, Into(3), 10, 0, 0}};
    // Each entry starts with the opposite of what is expected, so one the reader leaves untouched
    // fails the test.
    TLaneOpen Opens[] = {{Third.c_str(), -1}, {Missing.c_str(), 0}};
    TLaneReader Reader(8, GetParam());

    Reader.ReadAndOpen(Reads, 5, Opens, 2, HashedFileOpenFlags, [] { return true; });

    EXPECT_EQ(Reads[0].Got, 4096);
    EXPECT_EQ(Buffers[0], Long.substr(0, 4096));
    EXPECT_EQ(Reads[1].Got, 10000 - 8192);
    EXPECT_EQ(Buffers[1].substr(0, 10000 - 8192), Long.substr(8192));
    // The file holds 5000 bytes, so 4096 asked for at 1000 yield 5000 - 1000 = 4000.
    EXPECT_EQ(Reads[2].Got, 4000);
    EXPECT_EQ(Buffers[2].substr(0, 4000), Long.substr(1000, 4000));
    EXPECT_EQ(Reads[3].Got, 0);
    EXPECT_EQ(Reads[4].Got, -1);
    ASSERT_GE(Opens[0].Descriptor, 0);
    char Byte = 0;
    EXPECT_EQ(ReadNext(Opens[0].Descriptor, &Byte, 1), 1);
    EXPECT_EQ(Byte, 'c');
    EXPECT_EQ(Opens[1].Descriptor, -1);
    for (const int Descriptor : {First, Second, Opens[0].Descriptor})
        Reader.Close(Descriptor);
}

INSTANTIATE_TEST_SUITE_P(RingAndPlain, PlatformLaneReads, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& Info) { return Info.param ? "Ring" : "Plain"; });
