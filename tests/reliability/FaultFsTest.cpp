// vloom over a file system that misbehaves on purpose: sizes that lie, reads and opens
// and listings that fail, and reads slow enough to be interrupted.
#include "FaultFs.h"
#include "ChildProcess.h"
#include "TestFiles.h"
#include "hash/CryptoAPI.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string Pattern(std::size_t Size)
{
    std::string Bytes(Size, '\0');
    for (std::size_t Index = 0; Index < Size; ++Index)
        Bytes[Index] = static_cast<char>('a' + (Index * 7 + Index / 4096) % 26);
    return Bytes;
}

class FaultFsTest : public testing::TestWithParam<int> {
protected:
    // Mounts what the test added; false (the test then skips) where FUSE cannot mount.
    bool Mounted()
    {
        std::string Why;
        if (Fs.Mount(Why))
            return true;
        Skipped = Why;
        return false;
    }

    // The MD5 of Contents, from a plain file that holds them.
    std::string DigestOf(const std::string& Contents) const
    {
        std::string Digest;
        EXPECT_EQ(HashFile(HashTypeMD5, Local.Make("plain", Contents), Digest), HashErrNone);
        return Digest;
    }

    // vloom make over the mounted root with GetParam() jobs, its list in md5sum's format.
    TProgramRun Make() const
    {
        return RunProgram({"env", "LC_ALL=C", VLOOM_PROGRAM, "make", "--jobs", std::to_string(GetParam()), "--format",
                           "md5sum", "-o", List(), Fs.Root()},
                          Local.Path());
    }

    std::string List() const { return Local.Path("list.md5"); }

    TTempFolder Local;
    TFaultFs Fs;
    std::string Skipped;
};

#define MOUNT_OR_SKIP()                                                                                                \
    if (!Mounted())                                                                                                    \
    GTEST_SKIP() << Skipped

// A file that says it is empty, or smaller than it is, is hashed whole; one that says
// it is larger than what it yields is not taken for what it yields.
TEST_P(FaultFsTest, SizesThatLieAreNotBelieved)
{
    const std::string Hidden = Pattern(40000);
    const std::string Longer = Pattern(100000);
    Fs.AddFile("honest", {Pattern(5000)});
    Fs.AddFile("says-empty", {Hidden, 0});
    Fs.AddFile("says-less", {Longer, 1000});
    Fs.AddFile("says-more", {Pattern(1000), 50000});
    MOUNT_OR_SKIP();

    const TProgramRun Made = Make();
    EXPECT_EQ(Made.Status, 1) << Made.Err;
    EXPECT_NE(Made.Out.find("Could not read file"), std::string::npos) << Made.Out;
    EXPECT_EQ(ReadBytes(List()), DigestOf(Pattern(5000)) + "  honest\n" + DigestOf(Hidden) + "  says-empty\n"
                                     + DigestOf(Longer) + "  says-less\n");

    // A list that holds the digest of nothing for the file that says it is empty.
    WriteBytes(List(), "d41d8cd98f00b204e9800998ecf8427e  says-empty\n");
    const TProgramRun Checked = RunProgram(
        {"env", "LC_ALL=C", VLOOM_PROGRAM, "check", "--jobs", std::to_string(GetParam()), "--base", Fs.Root(), List()},
        Local.Path());
    EXPECT_EQ(Checked.Status, 1) << Checked.Out << Checked.Err;
    EXPECT_EQ(Checked.Out.find("EVERY FILE APPEARS OK!"), std::string::npos) << Checked.Out;
}

TEST_P(FaultFsTest, FilesThatFailToOpenOrPartWayAreLeftOut)
{
    TFaultFile Unreadable{Pattern(200000)};
    Unreadable.FailReadsAt = 100000;
    TFaultFile Unopenable{Pattern(10)};
    Unopenable.FailOpen = true;
    Fs.AddFile("good", {Pattern(3000)});
    Fs.AddFile("unopenable", Unopenable);
    Fs.AddFile("unreadable", Unreadable);
    MOUNT_OR_SKIP();

    const TProgramRun Made = Make();
    EXPECT_EQ(Made.Status, 1) << Made.Err;
    EXPECT_NE(Made.Out.find("Could not open file"), std::string::npos) << Made.Out;
    EXPECT_NE(Made.Out.find("Could not read file"), std::string::npos) << Made.Out;
    EXPECT_EQ(ReadBytes(List()), DigestOf(Pattern(3000)) + "  good\n");
}

// A file that changes while it is read is neither recorded nor found intact, and the
// reason is told.
TEST_P(FaultFsTest, AFileThatChangesWhileReadIsToldAsSuch)
{
    TFaultFile Changing{Pattern(100000)};
    Changing.ChangesWhenRead = true;
    Fs.AddFile("changing", Changing);
    Fs.AddFile("steady", {Pattern(100)});
    MOUNT_OR_SKIP();

    const TProgramRun Made = Make();
    EXPECT_EQ(Made.Status, 1) << Made.Err;
    EXPECT_NE(Made.Out.find("File: changing\nFile changed while being read\n"), std::string::npos) << Made.Out;
    EXPECT_EQ(ReadBytes(List()), DigestOf(Pattern(100)) + "  steady\n");

    WriteBytes(List(), DigestOf(Pattern(100000)) + "  changing\n");
    const TProgramRun Checked = RunProgram(
        {"env", "LC_ALL=C", VLOOM_PROGRAM, "check", "--jobs", std::to_string(GetParam()), "--base", Fs.Root(), List()},
        Local.Path());
    EXPECT_EQ(Checked.Status, 1) << Checked.Out << Checked.Err;
    EXPECT_NE(Checked.Out.find("ERROR: File changed while being read (" + Fs.Root() + "/changing)"), std::string::npos)
        << Checked.Out;
}

// A listing that fails, at once or after some entries, makes its folder unreadable
// rather than empty or shorter.
TEST_P(FaultFsTest, AFolderWhoseListingFailsIsReported)
{
    Fs.AddFile("kept", {"kept"});
    Fs.AddFolder("cut", {3});
    Fs.AddFolder("dead", {0});
    for (const char* Name : {"cut/a", "cut/b", "cut/c", "dead/a"})
        Fs.AddFile(Name, {Name});
    MOUNT_OR_SKIP();

    const TProgramRun Made = Make();
    EXPECT_EQ(Made.Status, 1) << Made.Err;
    EXPECT_EQ(ReadBytes(List()), DigestOf("kept") + "  kept\n");
    for (const char* Folder : {"cut", "dead"})
        EXPECT_NE(Made.Out.find(std::string(Folder) + "\n"), std::string::npos) << Folder << "\n" << Made.Out;
    EXPECT_NE(Made.Out.find("Could not open folder: Input/output error"), std::string::npos) << Made.Out;
}

// Ctrl-C while reads are slow ends the run as interrupted and leaves the old list alone,
// however many reads the lanes have in flight.
TEST_P(FaultFsTest, InterruptEndsARunWaitingForSlowReads)
{
    for (int Index = 0; Index < 40; ++Index)
        Fs.AddFile("slow" + std::to_string(Index), {Pattern(100000)});
    Fs.SetReadDelay(std::chrono::milliseconds(200));
    MOUNT_OR_SKIP();
    WriteBytes(List(), "old list\n");

    TChildProcess Run([&] {
        return ExecProgram(VLOOM_PROGRAM, {"make", "--jobs", std::to_string(GetParam()), "--format", "md5sum", "-o",
                                           List(), Fs.Root()});
    });
    Fs.WaitForReads(1);
    Run.Signal(SIGINT);
    std::string Out;
    std::string Err;
    Run.ReadOutputAndErrors(Out, Err);
    EXPECT_EQ(Run.Wait(), 130) << Err;
    EXPECT_EQ(ReadBytes(List()), "old list\n");
}

INSTANTIATE_TEST_SUITE_P(Jobs, FaultFsTest, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& Info) { return "jobs" + std::to_string(Info.param); });

} // namespace
