// Batches of reads at given offsets, through io_uring and plainly, give the same results.

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "HashTestSupport.h"
#include "TestFiles.h"
#include "platform/LaneReads.h"

namespace {

const std::function<bool()> GoOn = [] { return true; };

class LaneReadsTest : public ::testing::TestWithParam<bool> {};

TEST_P(LaneReadsTest, EachReadGetsItsBytesItsEndOrItsFailure)
{
    TTempFolder Folder;
    const std::string Contents = Pattern(100000);
    const int First = open(Folder.Make("first", Contents).c_str(), O_RDONLY | O_CLOEXEC);
    const int Second = open(Folder.Make("second", Contents.substr(0, 5000)).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(First, 0);
    ASSERT_GE(Second, 0);
    const int Closed = dup(Second);
    close(Closed);

    struct TCase {
        int Descriptor;
        uint64_t Offset;
        int64_t Got;
    };
    const std::vector<TCase> Cases = {
        {First, 0, 4096},   {Second, 4000, 1000}, {First, 99000, 1000}, {Second, 5000, 0},
        {First, 200000, 0}, {Closed, 0, -1},      {First, 50000, 4096},
    };
    TLaneReader Reader(static_cast<unsigned>(Cases.size()), GetParam());
    if (GetParam() && !Reader.UsesRing())
        GTEST_SKIP() << "io_uring is not available here";
    std::vector<std::vector<uint8_t>> Buffers(Cases.size(), std::vector<uint8_t>(4096));
    std::vector<TLaneRead> Reads;
    for (size_t I = 0; I < Cases.size(); ++I)
        Reads.push_back({Cases[I].Descriptor, Buffers[I].data(), 4096, Cases[I].Offset, -2});
    // Twice, so that a ring is reused.
    for (int Round = 0; Round < 2; ++Round) {
        Reader.ReadAndOpen(Reads.data(), static_cast<unsigned>(Reads.size()), nullptr, 0, 0, GoOn);
        for (size_t I = 0; I < Cases.size(); ++I) {
            ASSERT_EQ(Reads[I].Got, Cases[I].Got) << "read " << I;
            if (Cases[I].Got > 0) {
                const std::string Got(Buffers[I].begin(), Buffers[I].begin() + Cases[I].Got);
                EXPECT_EQ(Got, Contents.substr(Cases[I].Offset, static_cast<size_t>(Cases[I].Got))) << "read " << I;
            }
        }
    }
    close(First);
    close(Second);
}

// A file opened non-blocking whose bytes are not cached (dropped where the file system
// allows) is still read whole.
TEST_P(LaneReadsTest, UncachedFileOpenedNonBlockingIsReadWhole)
{
    TTempFolder Folder;
    const std::string Contents = Pattern(65536);
    const int Descriptor = open(Folder.Make("cold", Contents).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(Descriptor, 0);
    fsync(Descriptor);
    posix_fadvise(Descriptor, 0, 0, POSIX_FADV_DONTNEED);
    TLaneReader Reader(1, GetParam());
    std::vector<uint8_t> Buffer(Contents.size());
    TLaneRead Read{Descriptor, Buffer.data(), Buffer.size(), 0, -2};

    Reader.ReadAndOpen(&Read, 1, nullptr, 0, 0, GoOn);

    ASSERT_EQ(Read.Got, static_cast<int64_t>(Contents.size()));
    EXPECT_EQ(std::string(Buffer.begin(), Buffer.end()), Contents);
    close(Descriptor);
}

// Opens give descriptors with the flags asked for, or -1, and go in one batch with reads
// of files opened before; closes handed to the reader are all made by the time it goes
// away, whether or not another batch followed them.
TEST_P(LaneReadsTest, OpensReadsAndClosesInBatches)
{
    TTempFolder Folder;
    const std::string File = Folder.Make("file", "abc");
    const std::string Subfolder = Folder.MakeFolder("sub");
    const std::string Missing = Folder.Path("missing");
    std::vector<int> Descriptors;
    {
        TLaneReader Reader(3, GetParam());
        if (GetParam() && !Reader.UsesRing())
            GTEST_SKIP() << "io_uring is not available here";
        uint8_t Byte = 0;
        TLaneRead Read{-1, &Byte, 1, 1, -2};
        for (int Round = 0; Round < 3; ++Round) {
            TLaneOpen Opens[] = {{File.c_str(), -2}, {Missing.c_str(), -2}, {Subfolder.c_str(), -2}};
            Reader.ReadAndOpen(&Read, Round == 0 ? 0 : 1, Opens, 3, O_RDONLY | O_NONBLOCK | O_CLOEXEC, GoOn);
            if (Round > 0) {
                EXPECT_EQ(Read.Got, 1);
                EXPECT_EQ(Byte, 'b');
                Reader.Close(Read.Descriptor);
            }
            ASSERT_GE(Opens[0].Descriptor, 0);
            EXPECT_EQ(Opens[1].Descriptor, -1);
            ASSERT_GE(Opens[2].Descriptor, 0);
            EXPECT_EQ(fcntl(Opens[0].Descriptor, F_GETFL) & (O_ACCMODE | O_NONBLOCK), O_RDONLY | O_NONBLOCK);
            EXPECT_EQ(fcntl(Opens[0].Descriptor, F_GETFD), FD_CLOEXEC);
            Reader.Close(Opens[2].Descriptor);
            Descriptors.insert(Descriptors.end(), {Opens[0].Descriptor, Opens[2].Descriptor});
            Read = {Opens[0].Descriptor, &Byte, 1, 1, -2};
            Byte = 0;
        }
        Reader.Close(Read.Descriptor);
    }
    for (const int Descriptor : Descriptors)
        EXPECT_EQ(fcntl(Descriptor, F_GETFD), -1) << "descriptor " << Descriptor << " left open";
}

INSTANTIATE_TEST_SUITE_P(RingAndPlain, LaneReadsTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& Info) { return Info.param ? "ring" : "plain"; });

} // namespace

// A read that waits for bytes that never come (an empty pipe) is cancelled once KeepGoing
// says stop, leaving the pipe's bytes to the next read through the same ring.
TEST(LaneReadsRingTest, StopCancelsReadsInFlight)
{
    TLaneReader Reader(1, true);
    if (!Reader.UsesRing())
        GTEST_SKIP() << "io_uring is not available here";
    int Pipe[2];
    ASSERT_EQ(pipe2(Pipe, O_CLOEXEC), 0);
    uint8_t Byte = 0;
    TLaneRead Read{Pipe[0], &Byte, 1, 0, -2};
    int Asked = 0;
    Reader.ReadAndOpen(&Read, 1, nullptr, 0, 0, [&Asked] { return ++Asked < 3; });
    EXPECT_EQ(Read.Got, -1);
    EXPECT_EQ(Asked, 3);

    ASSERT_EQ(write(Pipe[1], "x", 1), 1);
    Read = {Pipe[0], &Byte, 1, 0, -2};
    Reader.ReadAndOpen(&Read, 1, nullptr, 0, 0, GoOn);
    EXPECT_EQ(Read.Got, 1);
    EXPECT_EQ(Byte, 'x');
    close(Pipe[0]);
    close(Pipe[1]);
}

// Without a ring, KeepGoing is asked before each operation: once it says stop, the rest
// of the batch is left undone.
TEST(LaneReadsPlainTest, StopLeavesTheRestOfTheBatchUndone)
{
    TTempFolder Folder;
    const std::string File = Folder.Make("file", "abc");
    const int Descriptor = open(File.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(Descriptor, 0);
    TLaneReader Reader(2, false);
    uint8_t Bytes[2][3] = {};
    TLaneRead Reads[] = {{Descriptor, Bytes[0], 3, 0, -2}, {Descriptor, Bytes[1], 3, 0, -2}};
    TLaneOpen Open{File.c_str(), -2};
    int Asked = 0;
    Reader.ReadAndOpen(Reads, 2, &Open, 1, O_RDONLY | O_CLOEXEC, [&Asked] { return ++Asked < 2; });
    EXPECT_EQ(Reads[0].Got, 3);
    EXPECT_EQ(Reads[1].Got, -1);
    EXPECT_EQ(Open.Descriptor, -1);
    EXPECT_EQ(Asked, 2);
    close(Descriptor);
}
