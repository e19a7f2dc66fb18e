// The files layer, the same cases on each system it is built for.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "platform/Files.h"

#ifndef _WIN32
#include "HeldLock.h"
#include <sys/file.h>
#endif

namespace {

// A descriptor closed when the test leaves it.
class TOpened {
public:
    // Keeps whatever OpenForReading returned, a refusal included, so a test asserts that
    // Descriptor() is not negative before it reads.
    TOpened(const std::string& Path, int Flags = HashedFileOpenFlags) : FDescriptor(OpenForReading(Path.c_str(), Flags))
    {
    }
    ~TOpened()
    {
        if (FDescriptor >= 0)
            CloseFile(FDescriptor);
    }
    // A copy would hold the same number and close it a second time, perhaps after the system had
    // given it to another file.
    TOpened(const TOpened&) = delete;
    TOpened& operator=(const TOpened&) = delete;
    int Descriptor() const { return FDescriptor; }

private:
    int FDescriptor;
};

} // namespace

TEST(PlatformFiles, ReadsInOrderAndAtOffsetsUntilTheEnd)
{
    const TTempFolder Folder;
    const std::string Path = Folder.Make("file", "0123456789");
    const TOpened File(Path);
    ASSERT_GE(File.Descriptor(), 0);
    char Buffer[16] = {};
    EXPECT_EQ(ReadNext(File.Descriptor(), Buffer, 4), 4);
    EXPECT_EQ(std::string(Buffer, 4), "0123");
    // Sixteen bytes are asked for at offset 7 of a ten-byte file, so only "789" is left to give: a
    // short count near the end is no error.
    EXPECT_EQ(ReadAtOffset(File.Descriptor(), Buffer, sizeof Buffer, 7), 3);
    EXPECT_EQ(std::string(Buffer, 3), "789");
    // Offset 10 is just past the last byte; the end of the file is told as 0, not as a failure.
    EXPECT_EQ(ReadAtOffset(File.Descriptor(), Buffer, sizeof Buffer, 10), 0);
    // Sets the place for the next ReadNext outright, so the check does not hang on where the reads
    // at offsets left it. From 8, two bytes remain.
    ASSERT_TRUE(SeekTo(File.Descriptor(), 8));
    EXPECT_EQ(ReadNext(File.Descriptor(), Buffer, sizeof Buffer), 2);
    EXPECT_EQ(std::string(Buffer, 2), "89");
    EXPECT_EQ(ReadNext(File.Descriptor(), Buffer, sizeof Buffer), 0);
    EXPECT_FALSE(SeekTo(File.Descriptor(), -1));
}

TEST(PlatformFiles, TellsKindsSizesAndMissingFiles)
{
    const TTempFolder Folder;
    const std::string Path = Folder.Make("sub/file", std::string(5000, 'x'));
    TFileFacts Facts;
    ASSERT_TRUE(FactsOfPath(Path, Facts));
    EXPECT_EQ(Facts.Kind, TFileKind::Regular);
    EXPECT_EQ(Facts.Size, 5000u);
    ASSERT_TRUE(FactsOfPath(Folder.Path("sub"), Facts));
    EXPECT_EQ(Facts.Kind, TFileKind::Folder);
    EXPECT_FALSE(FactsOfPath(Folder.Path("missing"), Facts));
    EXPECT_EQ(OpenForReading(Folder.Path("missing").c_str(), HashedFileOpenFlags), -1);
}

TEST(PlatformFiles, NamesTheSameFileAlikeThroughEveryPath)
{
    const TTempFolder Folder;
    const std::string First = Folder.Make("first", "a");
    // The same content as the first file on purpose: only the identity can tell these two apart.
    const std::string Second = Folder.Make("second", "a");
    std::filesystem::create_hard_link(First, Folder.Path("link"));
    TFileFacts A, B, Link;
    ASSERT_TRUE(FactsOfPath(First, A));
    ASSERT_TRUE(FactsOfPath(Second, B));
    ASSERT_TRUE(FactsOfPath(Folder.Path("link"), Link));
    EXPECT_EQ(A.Device, Link.Device);
    EXPECT_EQ(A.Inode, Link.Inode);
    EXPECT_NE(A.Inode, B.Inode);
    // The facts taken through an open descriptor must agree with those taken by path, or one file
    // would look like two.
    const TOpened File(First);
    TFileFacts Opened;
    ASSERT_TRUE(FactsOf(File.Descriptor(), Opened));
    EXPECT_EQ(Opened.Inode, A.Inode);
    EXPECT_EQ(Opened.ModifiedSeconds, A.ModifiedSeconds);
}

TEST(PlatformFiles, NamesOutsideAsciiWork)
{
    const TTempFolder Folder;
    // The name is spelled as UTF-8 bytes, of two and of three to a character, so it does not
    // depend on the encoding the compiler takes the source to be in.
    const std::string Path = Folder.Make("\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", "abc");
    const TOpened File(Path);
    ASSERT_GE(File.Descriptor(), 0);
    char Buffer[4] = {};
    EXPECT_EQ(ReadNext(File.Descriptor(), Buffer, sizeof Buffer), 3);
}

TEST(PlatformFiles, PathsLongerThanTheOldLimitWork)
{
    const TTempFolder Folder;
    std::string Relative;
    // Twelve folder names of 30 letters and a slash make 372 characters, and "file" brings it to
    // 376 before the temporary folder's own path is added. Each single name stays short; only the
    // whole is long.
    for (int Level = 0; Level < 12; ++Level)
        Relative += std::string(30, static_cast<char>('a' + Level)) + "/";
        // Made with the \\?\ prefix on Windows, as the run-time's own calls stop at 260.
#ifdef _WIN32
    const std::filesystem::path Long =
        L"\\\\?\\" + (std::filesystem::absolute(Folder.Path()) / Relative).make_preferred().wstring();
#else
    const std::filesystem::path Long = std::filesystem::path(Folder.Path()) / Relative;
#endif
    std::filesystem::create_directories(Long);
    std::ofstream(Long / "file", std::ios::binary) << "deep";
    // The layer is given the plain path, without the prefix the folders were made with on Windows,
    // so it has to cope with the length by itself.
    const std::string Path = Folder.Path(Relative + "file");
    ASSERT_GT(Path.size(), 360u);
    TFileFacts Facts;
    ASSERT_TRUE(FactsOfPath(Path, Facts));
    EXPECT_EQ(Facts.Size, 4u);
    const TOpened File(Path);
    ASSERT_GE(File.Descriptor(), 0);
    char Buffer[8] = {};
    EXPECT_EQ(ReadNext(File.Descriptor(), Buffer, sizeof Buffer), 4);
}

TEST(PlatformFiles, AFileAnotherHolderKeepsFromReadersIsRefused)
{
    const TTempFolder Folder;
    const std::string Path = Folder.Make("held", "abc");
#ifdef _WIN32
    // Open for writing elsewhere: the read-sharing, write-denying open fails.
    std::ofstream Writer(Path, std::ios::binary | std::ios::app);
    ASSERT_TRUE(Writer.is_open());
    EXPECT_EQ(OpenForReading(Path.c_str(), HashedFileOpenFlags), -1);
    Writer.close();
    const TOpened File(Path);
    EXPECT_GE(File.Descriptor(), 0);
#else
    const TOpened File(Path);
    ASSERT_GE(File.Descriptor(), 0);
    {
        // An flock lock belongs to the open file, not to the process, so this exclusive one can
        // stand in the way of a descriptor of the same process. It lasts to the end of the block,
        // after which sharing must succeed on the same descriptor.
        const THeldLock Lock(Path, LOCK_EX);
        EXPECT_FALSE(ShareForReading(File.Descriptor()));
    }
    EXPECT_TRUE(ShareForReading(File.Descriptor()));
#endif
}

TEST(PlatformFiles, RoomForTheDescriptorsAskedForIsMadeWhereAllowed)
{
    // Asking for none needs no raising, so the answer serves as the limit in force, against which
    // the later calls are measured.
    const uint64_t Before = OpenFilesLimit(0);
    ASSERT_GT(Before, 0u);
    // Asking for no more than there is room for never lowers the limit.
    EXPECT_EQ(OpenFilesLimit(Before), Before);
    EXPECT_GE(OpenFilesLimit(Before / 2), Before);
}
