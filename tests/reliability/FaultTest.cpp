/*
 * Makes and checks checkfiles in real folders while the disk is full, entries vanish or change
 * under the walk, or a file is locked. The full disk is a small tmpfs used by a child, whose
 * findings come back as strings for the parent to compare. The changes during a walk are timed by
 * the report itself: a view acts when a chosen line appears, which works because Make's hasher
 * does not read ahead. Folder order is never assumed, but taken from the listing or from the first
 * line reported.
 */
#include "core/CheckOperation.h"
#include "core/CheckfileFormat.h"
#include "core/FileHasher.h"
#include "core/MakeOperation.h"

#include "CoreTestSupport.h"
#include "HeldLock.h"
#include "ReliabilitySupport.h"
#include "TestFiles.h"
#include "core/WindowLines.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const std::string Sum = SumOfA;
constexpr char CouldNotOpen[] = "Could not open file";

std::string Joined(const std::vector<std::string>& Texts)
{
    std::string Text;
    for (const std::string& Part : Texts)
        Text += Part + "\n";
    return Text;
}

// Grows a file until the file system is full, then gives FreeBytes back.
void FillUpTo(const std::string& Path, off_t FreeBytes)
{
    int Fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const std::string Block(4096, 'f');
    off_t Size = 0;
    for (ssize_t Written; (Written = write(Fd, Block.data(), Block.size())) > 0;)
        Size += Written;
    // Saved at once, since ftruncate and close may overwrite errno. It tells a full disk from any
    // other reason for the writing to stop, including a failed open.
    const int Error = errno;
    // Size counts the bytes really written, a short last write included, so cutting FreeBytes off
    // the end frees that much: 16384 bytes are four blocks of 4096.
    const bool Shrunk = ftruncate(Fd, Size - FreeBytes) == 0;
    close(Fd);
    if (Error != ENOSPC || !Shrunk)
        throw std::runtime_error("cannot fill the file system through " + Path);
}

std::string FreeBlocks(const std::string& Path)
{
    struct statvfs Status {};
    statvfs(Path.c_str(), &Status);
    return std::to_string(Status.f_bfree);
}

class FaultTest : public testing::Test {
protected:
    std::string In(const std::string& Relative) const { return Root.Path() + "/" + Relative; }

    // Each file is read only once the walk awaits it, so that what the views do after a
    // line comes before the reading of the next file.
    TMakeOutcome Make(TOperationView& View)
    {
        std::string Folder = Root.Path() + "/";
        // The hasher asks whether to go on, the view whether to stop, hence the negation. The
        // callback keeps a reference to View, which outlives the hasher.
        TFileHasher Hasher(
            1, [&View] { return !View.AbortRequested(); }, {}, 1);
        return MakeCheckfile(Folder, TMakeSettings{}, View, Hasher);
    }

    TTempFolder Root;
};

TEST_F(FaultTest, DiskFullWhileWritingKeepsTheEarlierCheckfileAndLeavesNothingBehind)
{
    const std::string Mount = Root.Path();
    const std::string Checkfile = Mount + "/" + CheckFileName;
    const std::string Earlier = "; earlier checkfile\r\n" + Sum + "|kept.txt\r\n";
    // Records far longer than the room left, so that part of the new checkfile fits.
    const std::string Padding(120, 'n');
    // A record takes at least 32 + 1 + 1 + 120 + 2 = 156 bytes, so 600 of them need over 93000.
    // With 0 bytes free the first write of data finds no room; with 16384 free, about a hundred
    // records fit before the disk is full.
    for (const off_t FreeBytes : {off_t{0}, off_t{16 * 1024}}) {
        SCOPED_TRACE(testing::Message() << FreeBytes << " bytes free");
        TChildOutcome Outcome = RunOnPrivateTmpfs(Mount, "size=1m", [&]() -> std::vector<std::string> {
            for (int File = 0; File < 600; ++File)
                WriteBytes(Mount + "/" + std::to_string(File) + Padding, "");
            // Both files must exist before the snapshots below, and the earlier checkfile before
            // the filler, which leaves it no room.
            WriteBytes(Checkfile, Earlier);
            FillUpTo(Mount + "/filler", FreeBytes);
            const std::vector<std::string> Before = Sorted(ListingOrder(Mount));
            const std::string FreeBefore = FreeBlocks(Mount);
            TRecordingView View;
            TMakeOutcome Made = Make(View);
            // The checks after the run go by position: result, message, checkfile, names before
            // and after, free blocks before and after. Both "before" values were taken ahead of
            // Make.
            return {std::to_string(static_cast<int>(Made.Result)),
                    MakeFailureText(Made),
                    ReadBytes(Checkfile),
                    Joined(Before),
                    Joined(Sorted(ListingOrder(Mount))),
                    FreeBefore,
                    FreeBlocks(Mount)};
        });
        if (Outcome.Kind == TChildOutcome::TKind::CannotMount)
            GTEST_SKIP() << Outcome.Fields[0];
        ASSERT_EQ(Outcome.Kind, TChildOutcome::TKind::Ran) << Outcome.Fields[0];
        ASSERT_EQ(Outcome.Fields.size(), 7u);
        EXPECT_EQ(Outcome.Fields[0], std::to_string(static_cast<int>(TMakeResult::WriteFailed)));
        EXPECT_EQ(Outcome.Fields[1], "Cannot create file \"" + Checkfile + "\". No space left on device.");
        EXPECT_EQ(Outcome.Fields[2], Earlier);
        // Equal names rule out a leftover partial file; equal free blocks also rule out space
        // still held by a file without a name.
        EXPECT_EQ(Outcome.Fields[4], Outcome.Fields[3]) << "names in the folder after the failed write";
        EXPECT_EQ(Outcome.Fields[6], Outcome.Fields[5]) << "free blocks after the failed write";
    }
}

// The walk lists a folder before it hashes the files in it. Here the files after the
// first one change in that gap: one goes, one shrinks, one turns into a FIFO.
TEST_F(FaultTest, FilesThatChangeBetweenListingAndHashingAreReportedAndTheWalkGoesOn)
{
    // Each file starts with 'a', so the one later cut to a single byte has the digest of "a", and
    // a digest of the old 10001 bytes would show.
    for (const char* Name : {"f0", "f1", "f2", "f3", "f4"})
        Root.Make(Name, "a" + std::string(10000, 'x'));
    // Roles go by position in the listing, so that the files to be changed come after the intact
    // one. Rewriting two of them below changes contents, not names.
    const std::vector<std::string> Order = ListingOrder(Root.Path());
    const std::string& Intact = Order[0];
    const std::string& Gone = Order[1];
    const std::string& Shrunk = Order[2];
    const std::string& Fifo = Order[3];
    const std::string& Last = Order[4];
    WriteBytes(In(Intact), "abc");
    WriteBytes(In(Last), "message digest");

    TActingView View;
    View.ActAfter = [&](const std::string& Line) { return Line == "File: " + Intact; };
    View.Act = [&] {
        std::filesystem::remove(In(Gone));
        std::filesystem::resize_file(In(Shrunk), 1);
        std::filesystem::remove(In(Fifo));
        // Opening a FIFO that has no writer normally blocks, so a walk that just opened it for
        // reading would hang here instead of reporting it.
        mkfifo(In(Fifo).c_str(), 0600);
    };
    TMakeOutcome Outcome = Make(View);

    EXPECT_EQ(Outcome.Result, TMakeResult::Written);
    // The shrunken file has no error line: it is hashed as it is when read, not as it was when
    // listed.
    EXPECT_EQ(View.Lines, (std::vector<std::string>{"File: " + Intact, "File: " + Gone, CouldNotOpen, "File: " + Shrunk,
                                                    "File: " + Fifo, CouldNotOpen, "File: " + Last}));
    EXPECT_EQ(RecordsIn(In(CheckFileName)), (std::vector<std::string>{SumOfAbc + ("|" + Intact), Sum + "|" + Shrunk,
                                                                      SumOfMessageDigest + ("|" + Last)}));
}

TEST_F(FaultTest, FolderRemovedBeforeTheWalkEntersItIsReportedAndContributesNothing)
{
    Root.Make("p/in.txt", "a");
    Root.Make("q/in.txt", "a");
    std::string First;
    TActingView View;
    View.ActAfter = [&](const std::string& Line) {
        // Set for each line tested, but the match comes only at a folder's line, where the part
        // after the last slash is the folder's name. Act and the expectations then rely on it.
        First = Line.substr(Line.rfind('/') + 1);
        return Line.starts_with("Folder: ");
    };
    View.Act = [&] { std::filesystem::remove_all(In(First == "p" ? "q" : "p")); };
    TMakeOutcome Outcome = Make(View);

    const std::string Second = First == "p" ? "q" : "p";
    EXPECT_EQ(Outcome.Result, TMakeResult::Written);
    // The second folder is still announced, because its name came from the parent's listing before
    // it was removed.
    EXPECT_EQ(View.Lines, (std::vector<std::string>{"Folder: " + In(First), "File: in.txt", "Folder: " + In(Second),
                                                    "Could not open folder: No such file or directory"}));
    EXPECT_EQ(RecordsIn(In(CheckFileName)), std::vector<std::string>{Sum + "|" + First + "\\in.txt"});
}

TEST_F(FaultTest, FolderRemovedWhileWalkedKeepsWhatWasHashedAndTheWalkGoesOn)
{
    for (const char* Name : {"x1", "x2", "x3", "x4"})
        Root.Make(std::string("doomed/") + Name, "a");
    Root.Make("keep.txt", "abc");
    std::string Hashed;
    TActingView View;
    View.ActAfter = [&](const std::string& Line) {
        // Drops the six characters of "File: ". Should keep.txt come first, its name is stored
        // here but does not match, and a later line replaces it.
        Hashed = Line.substr(6);
        return Line.starts_with("File: x");
    };
    View.Act = [&] { std::filesystem::remove_all(In("doomed")); };
    TMakeOutcome Outcome = Make(View);

    // The removal comes while the walk awaits the file named last; whether that file was
    // open by then depends on the reading thread, so it may go either way. Every file the
    // report shows as read is recorded, every later one could not be opened, and the walk
    // goes on to keep.txt.
    EXPECT_EQ(Outcome.Result, TMakeResult::Written);
    std::vector<std::string> Expected{SumOfAbc + std::string("|keep.txt")};
    bool Removed = false;
    for (auto Line = View.Lines.begin(); Line != View.Lines.end(); ++Line) {
        if (!Line->starts_with("File: x"))
            continue;
        // A failure is told on the line right after the file's name. A name on the very last line
        // has none, and testing for the end first keeps the iterator from being read there.
        const bool Opened = Line + 1 == View.Lines.end() || *(Line + 1) != CouldNotOpen;
        if (Opened)
            Expected.push_back(Sum + "|doomed\\" + Line->substr(6));
        EXPECT_TRUE(!Removed || !Opened) << *Line << " was read after its folder went";
        // Updated after the check, so the file during which the folder went may count as read or
        // not, while any later one must have failed.
        Removed = Removed || *Line == "File: " + Hashed;
    }
    // Sorted on both sides, as keep.txt may be walked before or after the doomed folder.
    EXPECT_EQ(Sorted(RecordsIn(In(CheckFileName))), Sorted(Expected));
}

TEST_F(FaultTest, CheckReportsAFileUnderAnotherProcesssExclusiveLockAndGoesOn)
{
    Root.Make("locked.txt", "a");
    Root.Make("free.txt", "abc");
    WriteBytes(In(CheckFileName), Sum + "|locked.txt\r\n" + SumOfAbc + "|free.txt\r\n");
    // Held to the end of the test and so throughout the check. The file's contents match its
    // record, which leaves the lock as the only reason for it to fail.
    THeldLock Lock(In("locked.txt"), LOCK_EX);

    TRecordingView View;
    TCheckOutcome Outcome = CheckFiles(In(CheckFileName), View);

    EXPECT_EQ(Outcome.Result, TCheckResult::Completed);
    // The locked file counts as not testable rather than as damaged, and the check still completes
    // and tests the file after it.
    EXPECT_EQ(View.Lines,
              (std::vector<std::string>{
                  "Testing MD5 sums in " + In(CheckFileName), "ERROR: Could not open file (" + In("locked.txt") + ")",
                  "OK: " + In("free.txt"), "Operation complete.", "", "1 files tested.",
                  "1 files could not be tested. Either they could not be opened or were not there."}));
}

} // namespace
