// The built program in its own process: exit statuses and real signals.
#include "ChildProcess.h"
#include "TestFiles.h"
#include "core/CheckfileFormat.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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
        EXPECT_EQ(Made.Err,
                  std::string("vloom: VERILOOM_MD5_LANES must be scalar, avx2 or avx512, not '") + Bogus + "'\n");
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

struct TClosedCase {
    std::vector<int> Closed;
    std::string Out;
    std::string Err;
};

// "vloom make FOLDER >&-" (or 2>&-): a file opened later would take the closed descriptor
// and get what belongs there; the run ends at once, before any work, and says so where it can.
TEST(VloomProgramTest, ClosedStandardOutputOrErrorEndsTheRunAtOnce)
{
    const std::string Bad = std::strerror(EBADF);
    for (const TClosedCase& Case :
         {TClosedCase{{STDOUT_FILENO}, "", "vloom: cannot write the results: " + Bad + "\n"},
          TClosedCase{{STDERR_FILENO}, "vloom: cannot write error messages: " + Bad + "\n", ""},
          TClosedCase{{STDOUT_FILENO, STDERR_FILENO}, "", ""}}) {
        TTempFolder Root;
        Root.Make("a", "a");
        TChildProcess Program([&] {
            for (const int Fd : Case.Closed)
                close(Fd);
            return ExecProgram(VLOOM_PROGRAM, {"make", Root.Path()});
        });
        std::string Out;
        std::string Err;
        Program.ReadOutputAndErrors(Out, Err);

        EXPECT_EQ(Program.Wait(), 2) << Case.Closed.front();
        EXPECT_EQ(Out, Case.Out);
        EXPECT_EQ(Err, Case.Err);
        EXPECT_EQ(ListingOrder(Root.Path()), std::vector<std::string>{"a"});
    }
}

// vloom with Arguments and its standard output on Fd, which the child takes over.
TChildProcess StartVloomInto(int Fd, const std::vector<std::string>& Arguments)
{
    return TChildProcess([&] { return dup2(Fd, STDOUT_FILENO) < 0 ? 98 : ExecProgram(VLOOM_PROGRAM, Arguments); });
}

// Files with names long enough that a run's output is many times what a pipe takes in
// one write (PIPE_BUF, 4096 bytes).
std::vector<std::string> ManyFiles(const TTempFolder& Root, int Count)
{
    std::vector<std::string> Paths;
    for (int Index = 0; Index < Count; ++Index)
        Paths.push_back(Root.Make("file-with-a-name-of-some-length-" + std::to_string(Index), std::to_string(Index)));
    return Paths;
}

// Standard output on a packet socket keeps the bounds of every write: each must be one
// line, whole.
TEST(VloomProgramTest, WritesEveryLineWholeInAWriteOfItsOwn)
{
    TTempFolder Root;
    std::vector<std::string> Hash{"hash"};
    for (const std::string& Path : ManyFiles(Root, 200))
        Hash.push_back(Path);
    ASSERT_EQ(RunProgram({"make", "-q", Root.Path()}).Status, 0);
    const std::vector<std::vector<std::string>> Runs = {
        Hash,
        {"check", Root.Path() + "/" + CheckFileName},
        {"check", "--json", Root.Path() + "/" + CheckFileName},
        {"make", "--output", "-", Root.Path()},
        {"make", "--format", "md5sum", "--output", "-", Root.Path()},
        {"make", "--json", "--output", Root.Path() + "/list.md5", Root.Path()},
    };
    for (const std::vector<std::string>& Arguments : Runs) {
        SCOPED_TRACE(testing::PrintToString(Arguments));
        int Sockets[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, Sockets), 0);
        TChildProcess Program = StartVloomInto(Sockets[1], Arguments);
        close(Sockets[1]);
        std::vector<std::string> Writes;
        std::vector<char> Packet(1 << 20);
        for (ssize_t Got; (Got = recv(Sockets[0], Packet.data(), Packet.size(), 0)) > 0;)
            Writes.emplace_back(Packet.data(), static_cast<std::size_t>(Got));
        close(Sockets[0]);
        const std::string Errors = Program.ReadErrors();
        EXPECT_EQ(Program.Wait(), 0) << Errors;
        EXPECT_GE(Writes.size(), 200u);
        for (const std::string& Write : Writes)
            ASSERT_TRUE(Write.find('\n') == Write.size() - 1)
                << "a write of " << Write.size() << " bytes: " << Write.substr(0, 200);
    }
}

// Two runs hash into one pipe, which takes a page at a time: every line read back is
// one of theirs, whole, and each comes twice.
TEST(VloomProgramTest, RunsSharingAPipeInterleaveOnlyByLines)
{
    TTempFolder Root;
    std::vector<std::string> Arguments{"hash"};
    for (const std::string& Path : ManyFiles(Root, 400))
        Arguments.push_back(Path);
    int Pipe[2];
    ASSERT_EQ(pipe2(Pipe, O_CLOEXEC), 0);
    fcntl(Pipe[1], F_SETPIPE_SZ, 4096);
    TChildProcess First = StartVloomInto(Pipe[1], Arguments);
    TChildProcess Second = StartVloomInto(Pipe[1], Arguments);
    close(Pipe[1]);
    std::string Text;
    char Block[512];
    for (ssize_t Got; (Got = read(Pipe[0], Block, sizeof Block)) > 0;)
        Text.append(Block, static_cast<std::size_t>(Got));
    close(Pipe[0]);
    EXPECT_EQ(First.Wait(), 0);
    EXPECT_EQ(Second.Wait(), 0);

    const std::regex Line("[0-9a-f]{32}  " + Root.Path() + "/file-with-a-name-of-some-length-[0-9]+");
    std::map<std::string, int> Seen;
    std::size_t Start = 0;
    for (std::size_t End; (End = Text.find('\n', Start)) != std::string::npos; Start = End + 1) {
        const std::string Read = Text.substr(Start, End - Start);
        EXPECT_TRUE(std::regex_match(Read, Line)) << Read;
        ++Seen[Read];
    }
    EXPECT_EQ(Start, Text.size()) << "the output ends with a whole line";
    EXPECT_EQ(Seen.size(), 400u);
    for (const auto& [Read, Times] : Seen)
        EXPECT_EQ(Times, 2) << Read;
}

// /dev/stdout leads through /proc to a pipe, which no path names: it is written into.
TEST(VloomProgramTest, OutputToDevStdoutReachesThePipe)
{
    TTempFolder Root;
    Root.Make("a", "a");
    const TFinished Made = RunProgram({"make", "-q", "--format", "md5sum", "-o", "/dev/stdout", Root.Path()});
    EXPECT_EQ(Made.Status, 0) << Made.Err;
    EXPECT_EQ(Made.Out, "0cc175b9c0f1b6a831c399e269772661  a\nOperation complete.\n");
}

// "vloom make -o - FOLDER > FOLDER/list": the list does not list the file it goes into.
TEST(VloomProgramTest, StandardOutputInTheWalkedFolderIsLeftOut)
{
    TTempFolder Root;
    Root.Make("a", "a");
    const std::string List = Root.Path() + "/list";
    const int Fd = open(List.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(Fd, 0);
    TChildProcess Program = StartVloomInto(Fd, {"make", "--format", "md5sum", "-o", "-", Root.Path()});
    close(Fd);
    const std::string Err = Program.ReadErrors();

    EXPECT_EQ(Program.Wait(), 0) << Err;
    EXPECT_EQ(ReadBytes(List), "0cc175b9c0f1b6a831c399e269772661  a\n");
    EXPECT_EQ(Err.find("list"), std::string::npos) << Err;
}

// A full device: the error of the write that failed, not a stand-in.
TEST(VloomProgramTest, FullOutputTellsTheWritesOwnError)
{
    TTempFolder Root;
    const std::string File = Root.Make("a", "a");
    const int Full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (Full < 0)
        GTEST_SKIP() << "no /dev/full";
    TChildProcess Made = StartVloomInto(Full, {"make", "-q", "--output", "-", Root.Path()});
    const std::string MadeErrors = Made.ReadErrors();
    EXPECT_EQ(Made.Wait(), 2);
    EXPECT_TRUE(MadeErrors.starts_with("vloom: Cannot create file \"-\". No space left on device.\n")) << MadeErrors;

    TChildProcess Hashed = StartVloomInto(Full, {"hash", File});
    const std::string HashErrors = Hashed.ReadErrors();
    EXPECT_EQ(Hashed.Wait(), 2);
    EXPECT_EQ(HashErrors, "vloom: cannot write the results: No space left on device\n");
    close(Full);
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

// Only Ctrl-C is the user's doing; the other signals are named. Either is told once.
std::string StopTold(int Signal)
{
    return Signal == SIGINT ? "OPERATION ABORTED BY USER.\n"
                            : "OPERATION STOPPED BY SIG" + std::string(sigabbrev_np(Signal)) + ".\n";
}

// Returns once Process waits inside the system call Number.
void WaitUntilBlockedIn(pid_t Process, long Number)
{
    const std::string Blocked = std::to_string(Number) + " ";
    for (;;) {
        std::ifstream Call("/proc/" + std::to_string(Process) + "/syscall");
        std::string Text;
        ASSERT_TRUE(std::getline(Call, Text)) << "the process ended";
        if (Text.starts_with(Blocked))
            return;
        usleep(1000);
    }
}

// A FIFO that nobody reads holds the list's open; the signal ends that wait.
TEST_P(StopSignalTest, WhileTheListWaitsForItsReader)
{
    TTempFolder Root;
    Root.Make("a", "a");
    TTempFolder Lists;
    const std::string Fifo = Lists.Path() + "/list";
    ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);

    TChildProcess Program = StartVloom({"make", "-o", Fifo, Root.Path()});
    WaitUntilBlockedIn(Program.Pid(), SYS_openat);
    Program.Signal(GetParam());
    const std::string Out = Program.ReadOutput();

    EXPECT_EQ(Program.Wait(), 128 + GetParam());
    EXPECT_TRUE(Out.ends_with(StopTold(GetParam()))) << Out;
    EXPECT_EQ(ListingOrder(Lists.Path()), std::vector<std::string>{"list"});
    EXPECT_EQ(ListingOrder(Root.Path()), std::vector<std::string>{"a"});
}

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
    const std::string Told = StopTold(GetParam());
    EXPECT_TRUE(Rest.ends_with(Told)) << Rest.substr(Rest.size() > 200 ? Rest.size() - 200 : 0);
    EXPECT_EQ((Out + Rest).find("ABORTED"), (Out + Rest).rfind("ABORTED"));
    EXPECT_EQ((Out + Rest).find("STOPPED"), (Out + Rest).rfind("STOPPED"));
    EXPECT_EQ(ReadBytes(Checkfile), "old checkfile");
    EXPECT_EQ(ListingOrder(Root.Path()), Before);
}

// Standard input that stays open and empty holds a read; the signal ends that wait, and a
// check --json still ends with its summary.
TEST_P(StopSignalTest, WhileStandardInputIsAwaited)
{
    for (const std::vector<std::string>& Arguments :
         {std::vector<std::string>{"hash", "-"}, std::vector<std::string>{"check", "--json", "-"}}) {
        TChildProcess Program = StartVloom(Arguments);
        WaitUntilBlockedIn(Program.Pid(), SYS_read);
        Program.Signal(GetParam());
        std::string Out;
        std::string Err;
        Program.ReadOutputAndErrors(Out, Err);

        EXPECT_EQ(Program.Wait(), 128 + GetParam()) << Arguments.front() << "\n" << Err;
        const std::string Told = StopTold(GetParam());
        const std::string Expected =
            Arguments.front() == "hash" ? "" : "\"error\":\"" + Told.substr(0, Told.size() - 1) + "\"}}\n";
        EXPECT_TRUE(Out.ends_with(Expected)) << Out;
        EXPECT_EQ(Err, "");
    }
}

// Ctrl-C, and the polite requests to end that a service manager or a closed session send.
INSTANTIATE_TEST_SUITE_P(CtrlCTermAndHangUp, StopSignalTest, testing::Values(SIGINT, SIGTERM, SIGHUP));

} // namespace
