/*
 * Builds trees and checkfiles whose names and paths sit at or just past what the system accepts,
 * then makes and checks checkfiles over them. Shallow files come from Root.Make, while the deep
 * tree is built level by level through folder descriptors, because some of its full paths are too
 * long to hand to the system. Recording views catch the report lines, and the records are compared
 * sorted, so the order of the walk does not matter.
 */
#include "core/CheckOperation.h"
#include "core/CheckfileFormat.h"
#include "core/MakeOperation.h"

#include "CoreTestSupport.h"
#include "ReliabilitySupport.h"
#include "TestFiles.h"

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string Sum = SumOfA;
constexpr std::size_t NameMax = 255;

// Only Name is passed to the system, relative to the open Folder, so the length of the full path
// does not count. A write that takes fewer bytes than Content has is treated as a failure.
void MakeFileAt(int Folder, const std::string& Name, const std::string& Content)
{
    int Fd = openat(Folder, Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool Written = Fd >= 0 && write(Fd, Content.data(), Content.size()) == static_cast<ssize_t>(Content.size());
    if (Fd >= 0)
        close(Fd);
    if (!Written)
        throw std::runtime_error("cannot make " + Name);
}

// Returns a descriptor of the new folder, which the caller must close.
int MakeFolderAt(int Parent, const std::string& Name)
{
    if (mkdirat(Parent, Name.c_str(), 0755) != 0)
        throw std::runtime_error("cannot make folder " + Name);
    return openat(Parent, Name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Each test gets a Root of its own, and TearDown empties it while the member still exists, before
// its destructor runs.
class PathLimitTest : public testing::Test {
protected:
    // The deep trees below are more than the standard library's remove_all can reach.
    void TearDown() override { RemoveTree(Root.Path()); }

    std::string In(const std::string& Relative) const { return Root.Path() + "/" + Relative; }

    TTempFolder Root;
};

TEST_F(PathLimitTest, NamesOf255BytesAreRecordedAndCheckedInFull)
{
    const std::string File(NameMax, 'n');
    const std::string Folder(NameMax, 'd');
    Root.Make(File, "a");
    Root.Make(Folder + "/" + File, "abc");
    std::string Chosen = Root.Path();
    TRecordingView Making;

    ASSERT_EQ(MakeCheckfile(Chosen, TMakeSettings{}, Making).Result, TMakeResult::Written);
    EXPECT_EQ(Sorted(RecordsIn(In(CheckFileName))),
              (std::vector<std::string>{Sum + "|" + File, SumOfAbc + ("|" + Folder + "\\" + File)}));

    TRecordingView Checking;
    TCheckOutcome Outcome = CheckFiles(In(CheckFileName), Checking);
    // Both sums must match again, which shows that the 255-byte names were read back whole.
    EXPECT_EQ(Outcome.Summary.Tested, 2);
    EXPECT_EQ(Checking.Lines.back(), "EVERY FILE APPEARS OK!");
}

TEST_F(PathLimitTest, CheckReportsRecordsTheFileSystemCannotHoldAndGoesOn)
{
    Root.Make("a", "a");
    const std::string TooLongName(NameMax + 1, 'n');
    std::string TooLongPath;
    // Adds two characters at a time and stops at the limit or one below it, so the reader has no
    // reason to cut this path and the report can be compared with all of it.
    while (TooLongPath.size() + 2 <= MaxRelativePathLength)
        TooLongPath += "d\\";
    // The good record comes last: its OK line shows that the check went on after both failures.
    WriteBytes(In(CheckFileName), Sum + "|" + TooLongName + "\r\n" + Sum + "|" + TooLongPath + "\r\n" + Sum + "|a\r\n");

    TRecordingView View;
    TCheckOutcome Outcome = CheckFiles(In(CheckFileName), View);

    // The report names files with '/', while the checkfile separates folders with '\'.
    std::string ResolvedPath = TooLongPath;
    std::replace(ResolvedPath.begin(), ResolvedPath.end(), '\\', '/');
    EXPECT_EQ(View.Lines,
              (std::vector<std::string>{"Testing MD5 sums in " + In(CheckFileName),
                                        "ERROR: Could not open file (" + In(TooLongName) + ")",
                                        "ERROR: Could not open file (" + In(ResolvedPath) + ")", "OK: " + In("a"),
                                        "Operation complete.", "", "1 files tested.",
                                        "2 files could not be tested. Either they could not be opened or were "
                                        "not there."}));
    EXPECT_EQ(Outcome.Summary.Unreadable, 2);
}

// Folders of long names nested until the deepest one's path is 4093 bytes long: its file
// "f" still has a path the system accepts, "bc" and the folder beside them do not, and
// neither is left out unnoticed.
TEST_F(PathLimitTest, TreeDeeperThanThePathLimitIsNeverRecordedTruncated)
{
    // PATH_MAX counts the closing zero byte, so with its Linux value of 4096 a path may have 4095
    // bytes. From a folder of 4093, "/f" makes 4095 and still fits, while "/bc" makes 4096 and
    // does not.
    constexpr std::size_t DeepestLength = PATH_MAX - 3;
    std::vector<std::string> Expected;
    std::string Relative;
    int Folder = open(Root.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t Length = Root.Path().size(); Length < DeepestLength;) {
        const std::size_t Room = DeepestLength - Length - 1;
        // Room is what is left for this name after its separator. Taking 200 rather than 255 keeps
        // the last name from being empty: a Room of 256 gives names of 200 and then 55, where a
        // name of 255 would leave 0 for the next.
        const std::string Name(Room > NameMax ? 200 : Room, 'd');
        int Inner = MakeFolderAt(Folder, Name);
        // The parent can be closed once the inner folder is open, so one descriptor at a time is
        // enough for the whole descent.
        close(Folder);
        Folder = Inner;
        Length += 1 + Name.size();
        Relative += Name + "\\";
        MakeFileAt(Folder, "f", "a");
        Expected.push_back(Sum + "|" + Relative + "f");
    }
    MakeFileAt(Folder, "bc", "a");
    int Deeper = MakeFolderAt(Folder, "deeper");
    MakeFileAt(Deeper, "lost", "a");
    close(Deeper);
    close(Folder);
    std::sort(Expected.begin(), Expected.end());

    std::string Chosen = Root.Path();
    TRecordingView Making;
    ASSERT_EQ(MakeCheckfile(Chosen, TMakeSettings{}, Making).Result, TMakeResult::Written);

    EXPECT_EQ(Sorted(RecordsIn(In(CheckFileName))), Expected);
    // The reason follows the file's own line in the report, so the test looks for the name and
    // then reads the next line. The assertions before it keep the iterator from being read at or
    // past the end.
    auto Reported = std::find(Making.Lines.begin(), Making.Lines.end(), "File: bc");
    ASSERT_NE(Reported, Making.Lines.end());
    ASSERT_NE(Reported + 1, Making.Lines.end());
    EXPECT_EQ(*(Reported + 1), "Could not open file");
    auto Unreadable = std::find_if(Making.Lines.begin(), Making.Lines.end(),
                                   [](const std::string& Line) { return Line.ends_with("/deeper"); });
    ASSERT_NE(Unreadable, Making.Lines.end());
    ASSERT_NE(Unreadable + 1, Making.Lines.end());
    EXPECT_EQ(*(Unreadable + 1), "Could not open folder: File name too long");

    TRecordingView Checking;
    TCheckOutcome Outcome = CheckFiles(In(CheckFileName), Checking);
    // As many files are tested as were recorded, so the deepest "f", with its path of 4095 bytes,
    // is opened too.
    EXPECT_EQ(Outcome.Summary.Tested, static_cast<int64_t>(Expected.size()));
    EXPECT_EQ(Checking.Lines.back(), "EVERY FILE APPEARS OK!");
}

} // namespace
