// The built program in its own process: exit statuses and real signals.
#include "CheckfileFormat.h"
#include "ChildProcess.h"
#include "TestFiles.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// vloom with Arguments in a process of its own.
TChildProcess StartVloom(const std::vector<std::string>& Arguments)
{
    return TChildProcess([&] { return ExecProgram(VLOOM_PROGRAM, Arguments); });
}

struct TFinished {
    int Status;
    std::string Out;
    std::string Err;
};

TFinished RunProgram(const std::vector<std::string>& Arguments)
{
    TChildProcess Program = StartVloom(Arguments);
    std::string Out = Program.ReadOutput();
    std::string Err = Program.ReadErrors();
    return {Program.Wait(), Out, Err};
}

TEST(VloomProgramTest, ExitStatusTellsTheOutcome)
{
    TTempFolder Root;
    Root.Make("a.txt", "a");
    Root.Make("sub/b.txt", "b");
    const std::string Checkfile = Root.Path() + "/" + CheckFileName;

    const TFinished Made = RunProgram({"make", Root.Path()});
    EXPECT_EQ(Made.Status, 0);
    EXPECT_EQ(Made.Err, "") << "no progress line in a pipe";
    EXPECT_EQ(RunProgram({"check", Checkfile}).Status, 0);

    Root.Make("sub/b.txt", "changed");
    EXPECT_EQ(RunProgram({"check", Checkfile}).Status, 1);

    const TFinished Unreadable = RunProgram({"check", Root.Path() + "/nowhere.md5"});
    EXPECT_EQ(Unreadable.Status, 2);
    EXPECT_EQ(Unreadable.Out, "");
    EXPECT_NE(Unreadable.Err.find("Cannot open file"), std::string::npos);

    EXPECT_EQ(RunProgram({"make", "--jobs", "none", Root.Path()}).Status, 2);
    EXPECT_EQ(RunProgram({}).Status, 2);
    EXPECT_EQ(RunProgram({"--help"}).Status, 0);
}

// The environment is read once, at the start of the program: it needs a process of its own.
TEST(VloomProgramTest, AnUnknownKindOfLanesIsAnError)
{
    TTempFolder Root;
    Root.Make("a.txt", "a");
    const auto RunWithLanes = [&](const char* Setting, const std::vector<std::string>& Arguments) {
        TChildProcess Program([&] {
            setenv("VERILOOM_MD5_LANES", Setting, 1);
            return ExecProgram(VLOOM_PROGRAM, Arguments);
        });
        std::string Out = Program.ReadOutput();
        std::string Err = Program.ReadErrors();
        return TFinished{Program.Wait(), Out, Err};
    };
    for (const char* Bogus : {"bogus", "", "AVX2"}) {
        const TFinished Made = RunWithLanes(Bogus, {"make", "--jobs", "2", Root.Path()});
        EXPECT_EQ(Made.Status, 2) << Bogus;
        EXPECT_EQ(Made.Out, "") << Bogus;
        EXPECT_EQ(Made.Err, std::string("vloom: VERILOOM_MD5_LANES must be scalar, avx2 or avx512, not '") + Bogus
                                + "'\n");
        EXPECT_FALSE(std::filesystem::exists(Root.Path() + "/" + CheckFileName)) << Bogus;
    }
    EXPECT_EQ(RunWithLanes("bogus", {"--help"}).Status, 0);
    EXPECT_EQ(RunWithLanes("scalar", {"make", "--jobs", "2", Root.Path()}).Status, 0);
}

// "vloom check - <&-": the cause is the closed descriptor, named before anything is shown.
TEST(VloomProgramTest, ClosedStandardInputIsNamedAsSuch)
{
    TChildProcess Program([] {
        close(STDIN_FILENO);
        return ExecProgram(VLOOM_PROGRAM, {"check", "-"});
    });
    const std::string Out = Program.ReadOutput();
    const std::string Err = Program.ReadErrors();

    EXPECT_EQ(Err, "vloom: Cannot open file \"-\". Bad file descriptor.\n");
    EXPECT_EQ(Out, "");
    EXPECT_EQ(Program.Wait(), 2);
}

// A folder the audit cannot list could hide new files: it is named, and the audit fails.
TEST(VloomProgramTest, AuditReportsAFolderItCannotList)
{
    TTempFolder Root;
    Root.Make("a.txt", "a");
    const std::string Shut = Root.MakeFolder("shut");
    ASSERT_EQ(RunProgram({"make", Root.Path()}).Status, 0);
    ASSERT_EQ(chmod(Root.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(Shut.c_str(), 0), 0);

    // Root reads any folder: the audit then runs as nobody, from a copy nobody can reach.
    const TReachableProgram Vloom(VLOOM_PROGRAM);
    TChildProcess Program([&] {
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return 99;
        return ExecProgram(Vloom.Path().c_str(), {"check", "--audit", Root.Path() + "/" + CheckFileName});
    });
    const std::string Out = Program.ReadOutput();
    const int Status = Program.Wait();
    chmod(Shut.c_str(), 0755);

    EXPECT_NE(Out.find("Folder: " + Shut + "\nCould not open folder: Permission denied\n"), std::string::npos) << Out;
    EXPECT_NE(Out.find("\n1 folders could not be searched for new files.\n"), std::string::npos) << Out;
    EXPECT_EQ(Out.find("EVERY FILE APPEARS OK!"), std::string::npos) << Out;
    EXPECT_EQ(Status, 1);
}

class StopSignalTest : public testing::TestWithParam<int> {};

TEST_P(StopSignalTest, DuringMakeLeavesNoFileBehind)
{
    TTempFolder Root;
    // Far more output than a pipe holds: unread, it keeps the walk from ending before
    // the signal arrives.
    for (int Index = 0; Index < 1500; ++Index)
        Root.Make(std::string(200, 'n') + std::to_string(Index), "");
    const std::string Checkfile = Root.Path() + "/" + CheckFileName;
    WriteBytes(Checkfile, "old checkfile");
    const std::vector<std::string> Before = ListingOrder(Root.Path());

    TChildProcess Program = StartVloom({"make", Root.Path()});
    // Waits until the program has written something, so that it runs its operation.
    const std::string Out = Program.ReadSomeOutput();
    ASSERT_FALSE(Out.empty());
    Program.Signal(GetParam());
    const std::string Rest = Program.ReadOutput();

    EXPECT_EQ(Program.Wait(), 128 + GetParam());
    // Only Ctrl-C is the user's doing; the other signals are named. Either is told once.
    const std::string Told = GetParam() == SIGINT ? "OPERATION ABORTED BY USER.\n"
                                                  : "OPERATION STOPPED BY SIG" + std::string(sigabbrev_np(GetParam())) + ".\n";
    EXPECT_TRUE(Rest.ends_with(Told)) << Rest.substr(Rest.size() > 200 ? Rest.size() - 200 : 0);
    EXPECT_EQ((Out + Rest).find("ABORTED"), (Out + Rest).rfind("ABORTED"));
    EXPECT_EQ((Out + Rest).find("STOPPED"), (Out + Rest).rfind("STOPPED"));
    EXPECT_EQ(ReadBytes(Checkfile), "old checkfile");
    EXPECT_EQ(ListingOrder(Root.Path()), Before);
}

// Ctrl-C, and the polite requests to end that a service manager or a closed session send.
INSTANTIATE_TEST_SUITE_P(CtrlCTermAndHangUp, StopSignalTest, testing::Values(SIGINT, SIGTERM, SIGHUP));

} // namespace
