// Ctrl-C while the progress line shows: the count of the files ahead must never hold
// the program back.
#include "CoreTestSupport.h"
#include "TestFiles.h"
#include "cli/ProgressMeter.h"
#include "core/CheckfileFormat.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

TEST(ProgressMeterTest, GoingAwayStopsACountThatWouldNeverEnd)
{
    // A plain bool will do because it is read only after the inner scope has destroyed the meter,
    // by which time the count must have ended.
    bool Stopped = false;
    {
        TProgressMeter Meter([&Stopped](const auto& OnFile, const auto& KeepGoing) {
            while (KeepGoing())
                OnFile("/nowhere");
            Stopped = true;
        });
        EXPECT_FALSE(Meter.Figures().FilesTotal) << "an endless count is never complete";
    }
    EXPECT_TRUE(Stopped);
}

TEST(ProgressMeterTest, BytesHashedMoveInsideAFileAndNeverBackwards)
{
    TTempFolder Root;
    const std::string Large = Root.Make("large", std::string(1000, 'x'));
    const std::string Small = Root.Make("small", "yy");
    TProgressMeter Meter([&](const auto& OnFile, const auto&) {
        OnFile(Large);
        OnFile(Small);
    });
    // The count runs beside the test, so its total is awaited, for about five seconds at most.
    for (int Wait = 0; Wait < 500 && !Meter.Figures().FilesTotal; ++Wait)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(Meter.Figures().BytesTotal, 1002u);
    EXPECT_EQ(Meter.Figures().BytesDone, 0u);
    Meter.BytesHashed(400);
    EXPECT_EQ(Meter.Figures().BytesDone, 400u);
    EXPECT_EQ(Meter.Figures().FilesDone, 0u);
    // Finishing the first file counts it at its full size: 400 bytes become 1000, although only
    // 400 were reported.
    Meter.FileDone();
    EXPECT_EQ(Meter.Figures().BytesDone, 1000u);
    // The argument is the running total of the whole run, not an increment: 1001 is one byte into
    // the second file, where adding would have given 2001.
    Meter.BytesHashed(1001);
    EXPECT_EQ(Meter.Figures().BytesDone, 1001u);
}

TEST(ProgressMeterTest, WithoutFilesAheadTheTotalsStayUnknown)
{
    // With an empty function there is nothing to count, yet finished files and hashed bytes are
    // still accepted.
    TProgressMeter Meter({});
    Meter.FileDone();
    Meter.BytesHashed(5);
    EXPECT_FALSE(Meter.Figures().FilesTotal);
    EXPECT_EQ(Meter.Figures().BytesDone, 5u);
}

// Reads what the program writes to its terminal until Wanted shows or Deadline passes.
bool AwaitText(int Terminal, const std::string& Wanted, TClock::time_point Deadline, std::string& Seen)
{
    // Seen keeps its text between calls, so a text that arrived earlier is found without reading
    // again.
    while (Seen.find(Wanted) == std::string::npos) {
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now()).count();
        pollfd Poll{Terminal, POLLIN, 0};
        if (Left <= 0 || poll(&Poll, 1, static_cast<int>(Left)) <= 0)
            return false;
        char Buffer[4096];
        const ssize_t Got = read(Terminal, Buffer, sizeof Buffer);
        // On Linux, reading the terminal fails once the program at its other end has gone, which
        // ends the wait early.
        if (Got <= 0)
            return false;
        Seen.append(Buffer, static_cast<std::size_t>(Got));
    }
    return true;
}

TEST(ProgressInterruptTest, CtrlCWithTheProgressLineOnATerminalEndsTheRunPromptly)
{
    TTempFolder Root;
    for (int Index = 0; Index < 2000; ++Index)
        Root.Make("many/f" + std::to_string(Index), "x");
    // Long enough to hash that the progress line is drawn while it runs.
    WriteBytes(Root.Path() + "/long", "");
    // Extends the empty file to 4 GiB without writing data; the hole reads as zeros but still has
    // to be hashed.
    ASSERT_EQ(truncate((Root.Path() + "/long").c_str(), off_t{4} << 30), 0);

    int Terminal = -1;
    // The child gets a new terminal as its standard input, output and error, and the test holds
    // the other end.
    const pid_t Child = forkpty(&Terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        execl(VLOOM_PROGRAM, VLOOM_PROGRAM, "make", "--jobs", "1", Root.Path().c_str(), nullptr);
        _exit(127);
    }
    std::string Seen;
    // Waiting for the progress line makes sure that the signal arrives in the middle of the run.
    ASSERT_TRUE(AwaitText(Terminal, " files, ", TClock::now() + 30s, Seen)) << Seen;
    kill(Child, SIGINT);

    // Generous for a loaded machine; a count that must finish first would take far longer.
    const auto Deadline = TClock::now() + 5s;
    int Status = 0;
    pid_t Ended = 0;
    // Reading on between the checks keeps the terminal's buffer from filling up, which would block
    // the child in a write and look like a hang.
    while ((Ended = waitpid(Child, &Status, WNOHANG)) == 0 && TClock::now() < Deadline)
        AwaitText(Terminal, "\n\n", TClock::now() + 10ms, Seen);
    // A child that outlived the deadline is killed and reaped, so none is left behind. Ended stays
    // 0, and the assertion below then fails.
    if (Ended == 0) {
        kill(Child, SIGKILL);
        waitpid(Child, &Status, 0);
    }
    close(Terminal);
    ASSERT_EQ(Ended, Child) << "still running after Ctrl-C";
    ASSERT_TRUE(WIFEXITED(Status));
    // The program must catch the signal and exit by itself with 128 + 2 = 130, the status shells
    // give for SIGINT; death by the signal would already fail WIFEXITED.
    EXPECT_EQ(WEXITSTATUS(Status), 128 + SIGINT);
    // An interrupted run must not leave a checkfile in the folder.
    EXPECT_FALSE(std::filesystem::exists(Root.Path() + "/" + CheckFileName));
}

} // namespace
