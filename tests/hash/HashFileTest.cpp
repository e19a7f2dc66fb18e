// Whole-file and file-range hashing through the service.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "HashTestSupport.h"
#include "HeldLock.h"
#include "TestFiles.h"
#include "hash/CryptoAPI.h"

namespace {

const std::string EmptyMD5 = "d41d8cd98f00b204e9800998ecf8427e";
const int32_t AllTypes[] = {HashTypeMD2, HashTypeMD4, HashTypeMD5, HashTypeAdler32};

class HashFileTest : public ::testing::Test {
protected:
    // The framework builds a new fixture for each test, so no test sees the files of another.
    TTempFolder Folder;
};

TEST_F(HashFileTest, EmptyFileGivesTheDigestOfNoInput)
{
    std::string Digest;
    const std::string Path = Folder.Make("empty", "");
    EXPECT_EQ(HashFile(HashTypeMD5, Path, Digest), HashErrNone);
    EXPECT_EQ(Digest, EmptyMD5);
    EXPECT_EQ(HashFile(HashTypeAdler32, Path, Digest), HashErrNone);
    // Adler-32 starts with its low sum at 1 and its high sum at 0, so no input gives 1 and not 0.
    EXPECT_EQ(Digest, "00000001");
    EXPECT_EQ(HashFileSize(Path), 0);
}

TEST_F(HashFileTest, FileDigestEqualsTheDigestOfItsBytes)
{
    // Sizes around the read blocks of a part (4096 bytes) and of a whole file (32 KiB).
    for (const size_t Size : {1, 4095, 4096, 4097, 3 * 4096 + 100, 32767, 32768, 32769, 3 * 32768 + 100}) {
        // The largest size, 3 * 32768 + 100 = 98404, makes three full blocks and a last one of 100
        // bytes.
        const std::string Contents = Pattern(Size);
        const std::string Path = Folder.Make("data", Contents);
        EXPECT_EQ(HashFileSize(Path), static_cast<int32_t>(Size));
        for (const int32_t HashType : AllTypes) {
            std::string Digest;
            EXPECT_EQ(HashFile(HashType, Path, Digest), HashErrNone);
            // DigestOf passes the contents in a single update here, so the expected digest does
            // not depend on how the file is split into blocks.
            EXPECT_EQ(Digest, DigestOf(HashType, Contents)) << "type " << HashType << ", " << Size << " bytes";
        }
    }
}

TEST_F(HashFileTest, WhatIsNotARegularFileIsRefusedAtOnce)
{
    std::filesystem::create_directory(Folder.Path("folder"));
    // Opening a FIFO without a writer would block unless the open is non-blocking.
    ASSERT_EQ(mkfifo(Folder.Path("fifo").c_str(), 0600), 0);
    for (const std::string& Path :
         {Folder.Path("missing"), Folder.Path("folder"), Folder.Path("fifo"), std::string("/dev/null")}) {
        std::string Digest = "untouched";
        EXPECT_EQ(HashFile(HashTypeMD5, Path, Digest), HashErrOpen) << Path;
        EXPECT_EQ(Digest, "untouched");
        EXPECT_EQ(HashFileSize(Path), -1) << Path;
        THashContext Context{};
        ASSERT_EQ(HashInit(&Context, HashTypeMD5), HashErrNone);
        // An empty range succeeds on a regular file, so a failure here can only come from the
        // path. The context stays live and is finished below, which also overwrites Digest, hence
        // the check for "untouched" before it.
        EXPECT_FALSE(HashFilePart(&Context, Path, 0, 0)) << Path;
        EXPECT_EQ(HashFinal(&Context, Digest), HashErrNone);
    }
}

TEST_F(HashFileTest, FileLockedExclusivelyByAnotherProcessCannotBeOpened)
{
    const std::string Path = Folder.Make("locked", "abc");
    {
        // The lock lasts until the end of this inner scope. The same path must hash normally after
        // it, which shows that the lock alone caused the refusal.
        const THeldLock Lock(Path, LOCK_EX);
        std::string Digest;
        EXPECT_EQ(HashFile(HashTypeMD5, Path, Digest), HashErrOpen);
        EXPECT_EQ(HashFileSize(Path), -1);
    }
    std::string Digest;
    EXPECT_EQ(HashFile(HashTypeMD5, Path, Digest), HashErrNone);
    EXPECT_EQ(Digest, "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(HashFileTest, UnknownTypeIsReportedOnlyForAFileThatOpens)
{
    std::string Digest;
    EXPECT_EQ(HashFile(260, Folder.Make("abc", "abc"), Digest), HashErrUnknownType);
    // With both a missing file and an unknown type, the open error wins, so callers see the type
    // error only once the file is open.
    EXPECT_EQ(HashFile(260, Folder.Path("missing"), Digest), HashErrOpen);
}

TEST_F(HashFileTest, PartFeedsExactlyTheRange)
{
    // Three blocks of 4096 bytes, so that ranges can lie within a block, fill one exactly or cross
    // from one to the next.
    const std::string Contents = Pattern(3 * 4096);
    const std::string Path = Folder.Make("data", Contents);
    const struct {
        int32_t Start;
        // End is exclusive: 2 to 5 feeds bytes 2, 3 and 4, and 4000 to 9000 feeds 5000 bytes
        // across the block borders at 4096 and 8192.
        int32_t End;
    } Ranges[] = {{0, 3 * 4096}, {2, 5}, {4000, 9000}, {4096, 8192}, {3 * 4096 - 1, 3 * 4096}};
    for (const auto& Range : Ranges) {
        THashContext Context{};
        std::string Digest;
        ASSERT_EQ(HashInit(&Context, HashTypeMD5), HashErrNone);
        EXPECT_TRUE(HashFilePart(&Context, Path, Range.Start, Range.End));
        ASSERT_EQ(HashFinal(&Context, Digest), HashErrNone);
        EXPECT_EQ(Digest,
                  DigestOf(HashTypeMD5, std::string_view(Contents).substr(Range.Start, Range.End - Range.Start)))
            << Range.Start << " to " << Range.End;
    }
}

TEST_F(HashFileTest, PartOfEqualStartAndEndFeedsNothing)
{
    const std::string Path = Folder.Make("data", Pattern(5000));
    // Even a start beyond the end of the file.
    for (const int32_t Position : {0, 7, 4096, 5000, 100000}) {
        THashContext Context{};
        std::string Digest;
        ASSERT_EQ(HashInit(&Context, HashTypeMD5), HashErrNone);
        EXPECT_TRUE(HashFilePart(&Context, Path, Position, Position)) << Position;
        ASSERT_EQ(HashFinal(&Context, Digest), HashErrNone);
        // The digest of no input proves that nothing was fed, which the returned true alone would
        // not.
        EXPECT_EQ(Digest, EmptyMD5) << Position;
    }
}

TEST_F(HashFileTest, PartFailsForRangesTheFileCannotGive)
{
    const std::string Path = Folder.Make("data", Pattern(5000));
    const struct {
        int32_t Start;
        // The file has bytes 0 to 4999. The ranges end one byte too far, start on the last byte
        // and run over, start beyond the end, and start below zero.
        int32_t End;
    } Ranges[] = {{0, 5001}, {4999, 6000}, {6000, 6001}, {-1, 10}};
    for (const auto& Range : Ranges) {
        THashContext Context{};
        std::string Digest;
        ASSERT_EQ(HashInit(&Context, HashTypeMD5), HashErrNone);
        EXPECT_FALSE(HashFilePart(&Context, Path, Range.Start, Range.End)) << Range.Start << " to " << Range.End;
        // A failed part leaves the context live, so it still has to be finished. The digest is not
        // compared, because the test leaves open how much was fed before the failure.
        EXPECT_EQ(HashFinal(&Context, Digest), HashErrNone);
    }
}

TEST_F(HashFileTest, PartNeedsALiveContext)
{
    const std::string Path = Folder.Make("data", "abc");
    THashContext Cleared{};
    EXPECT_FALSE(HashFilePart(nullptr, Path, 0, 3));
    EXPECT_FALSE(HashFilePart(&Cleared, Path, 0, 3));
    // Even an empty range, which needs no bytes, is refused without a live context.
    EXPECT_FALSE(HashFilePart(&Cleared, Path, 0, 0));
}

struct TProgressLog {
    std::vector<uint64_t> Done;
    uint64_t Total = 0;
    bool Continue = true;
    // Runs during each report, after the values are recorded, so a test can act on the file while
    // it is being hashed.
    std::function<void()> OnCall;
};

bool LogProgress(void* UserData, uint64_t BytesDone, uint64_t BytesTotal)
{
    // UserData must point to a TProgressLog that outlives the hashing call; nothing here checks
    // it.
    auto& Log = *static_cast<TProgressLog*>(UserData);
    Log.Done.push_back(BytesDone);
    Log.Total = BytesTotal;
    // Calling an empty std::function throws, and most tests leave OnCall unset.
    if (Log.OnCall)
        Log.OnCall();
    return Log.Continue;
}

TEST_F(HashFileTest, ProgressIsReportedEvery64KiBAtMost)
{
    const std::string Contents = Pattern(300 * 1024 + 5);
    const std::string Path = Folder.Make("data", Contents);
    TProgressLog Log;
    std::string Digest;
    EXPECT_EQ(HashFileWithProgress(HashTypeMD5, Path, Digest, LogProgress, &Log), HashErrNone);
    EXPECT_EQ(Digest, DigestOf(HashTypeMD5, Contents));
    ASSERT_FALSE(Log.Done.empty());
    EXPECT_EQ(Log.Total, Contents.size());
    uint64_t Previous = 0;
    for (const uint64_t Done : Log.Done) {
        // Previous starts at 0, so the first report also needs 65536 bytes behind it. For this
        // file of 307205 bytes that allows at most four reports.
        EXPECT_GE(Done, Previous + 64 * 1024);
        EXPECT_LE(Done, Contents.size());
        Previous = Done;
    }
}

TEST_F(HashFileTest, ProgressCanStopTheHashing)
{
    const std::string Path = Folder.Make("data", Pattern(300 * 1024));
    TProgressLog Log;
    Log.Continue = false;
    std::string Digest = "untouched";
    EXPECT_EQ(HashFileWithProgress(HashTypeMD5, Path, Digest, LogProgress, &Log), HashErrRead);
    // The file is long enough for several reports, so a single one shows that the hashing ended at
    // the first refusal. The caller gets the read error and no digest.
    EXPECT_EQ(Log.Done.size(), 1u);
    EXPECT_EQ(Digest, "untouched");
}

// Between two blocks the file shrinks, grows, or is rewritten in place with a new time.
TEST_F(HashFileTest, FileChangedWhileHashedIsNotTakenForWhatItHolds)
{
    for (const TFileChange& Case : FileChangesBetweenBlocks()) {
        const std::string Path = Folder.Make(Case.Name, Pattern(300 * 1024));
        TProgressLog Log;
        // The change is made at every report, so "grows" may append more than once. At 300 KiB the
        // file is long enough for a report to come before its end.
        Log.OnCall = [&] { Case.Change(Path); };
        std::string Digest = "untouched";
        EXPECT_EQ(HashFileWithProgress(HashTypeMD5, Path, Digest, LogProgress, &Log), Case.Code) << Case.Name;
        EXPECT_EQ(Digest, "untouched") << Case.Name;
    }
}

// Files of /proc say they are empty, yet hold text: they are read to their end.
TEST_F(HashFileTest, FileHoldingMoreThanItsSizeIsReadToItsEnd)
{
    const std::string Path = "/proc/version";
    std::ifstream Stream(Path);
    const std::string Contents((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
    if (Contents.empty())
        GTEST_SKIP() << Path << " cannot be read here";
    // The test only means something if the reported size is 0: a reader that trusted it would stop
    // at once and give the digest of no input.
    ASSERT_EQ(std::filesystem::file_size(Path), 0u);
    std::string Digest;
    EXPECT_EQ(HashFile(HashTypeMD5, Path, Digest), HashErrNone);
    EXPECT_EQ(Digest, DigestOf(HashTypeMD5, Contents));
}

} // namespace
