// The built program in its own process: exit statuses and real signals.
#include "CheckfileFormat.h"
#include "CoreTestSupport.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class TProgram {
public:
    explicit TProgram(const std::vector<std::string>& Arguments)
    {
        int OutPipe[2];
        int ErrPipe[2];
        if (pipe(OutPipe) != 0 || pipe(ErrPipe) != 0)
            throw std::runtime_error("pipe failed");
        Pid = fork();
        if (Pid < 0)
            throw std::runtime_error("fork failed");
        if (Pid == 0) {
            dup2(OutPipe[1], STDOUT_FILENO);
            dup2(ErrPipe[1], STDERR_FILENO);
            std::vector<char*> Argv{const_cast<char*>(VLOOM_PROGRAM)};
            for (const std::string& Argument : Arguments)
                Argv.push_back(const_cast<char*>(Argument.c_str()));
            Argv.push_back(nullptr);
            execv(VLOOM_PROGRAM, Argv.data());
            _exit(127);
        }
        close(OutPipe[1]);
        close(ErrPipe[1]);
        Out = OutPipe[0];
        Err = ErrPipe[0];
    }

    ~TProgram()
    {
        close(Out);
        close(Err);
        if (Pid > 0)
            Wait();
    }

    // Waits until the program has written something, so that it runs its operation.
    std::string FirstOutput()
    {
        char Byte = 0;
        return read(Out, &Byte, 1) == 1 ? std::string(1, Byte) : std::string();
    }

    void Signal(int Number) const { kill(Pid, Number); }

    std::string RestOfOutput() { return ReadAll(Out); }
    std::string Errors() { return ReadAll(Err); }

    // The exit status, or minus the number of the signal that ended the program.
    int Wait()
    {
        int Status = 0;
        waitpid(Pid, &Status, 0);
        Pid = -1;
        return WIFEXITED(Status) ? WEXITSTATUS(Status) : -WTERMSIG(Status);
    }

private:
    static std::string ReadAll(int Fd)
    {
        std::string Text;
        char Buffer[65536];
        for (ssize_t Got; (Got = read(Fd, Buffer, sizeof Buffer)) > 0;)
            Text.append(Buffer, static_cast<std::size_t>(Got));
        return Text;
    }

    pid_t Pid = -1;
    int Out = -1;
    int Err = -1;
};

struct TFinished {
    int Status;
    std::string Out;
    std::string Err;
};

TFinished RunProgram(const std::vector<std::string>& Arguments)
{
    TProgram Program(Arguments);
    std::string Out = Program.RestOfOutput();
    std::string Err = Program.Errors();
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

    TProgram Program({"make", Root.Path()});
    const std::string Out = Program.FirstOutput();
    ASSERT_FALSE(Out.empty());
    Program.Signal(GetParam());
    const std::string Rest = Program.RestOfOutput();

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
