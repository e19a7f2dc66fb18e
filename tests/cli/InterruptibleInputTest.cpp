// Standard input's reads against signals: another signal's interruption is read through,
// a stop ends the read.
#include "cli/InterruptibleInput.h"
#include "platform/Console.h"

#include <atomic>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <istream>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<int> Handled{0};

extern "C" void CountSignal(int)
{
    ++Handled;
}

// Returns once thread Task of this process waits inside read.
void WaitUntilReading(pid_t Task)
{
    const std::string Blocked = std::to_string(SYS_read) + " ";
    for (;;) {
        std::ifstream Call("/proc/self/task/" + std::to_string(Task) + "/syscall");
        std::string Text;
        ASSERT_TRUE(std::getline(Call, Text));
        if (Text.starts_with(Blocked))
            return;
        usleep(1000);
    }
}

// SIGUSR1 interrupts calls here as the stop signals do in vloom: without SA_RESTART.
class InterruptibleInputTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        struct sigaction Action {};
        Action.sa_handler = CountSignal;
        sigemptyset(&Action.sa_mask);
        ASSERT_EQ(sigaction(SIGUSR1, &Action, &FOld), 0);
        ASSERT_EQ(pipe(FPipe), 0);
    }

    void TearDown() override
    {
        sigaction(SIGUSR1, &FOld, nullptr);
        close(FPipe[0]);
        if (FPipe[1] >= 0)
            close(FPipe[1]);
    }

    struct sigaction FOld {};
    int FPipe[2] = {-1, -1};
};

TEST_P(InterruptibleInputTest, ReadsOnUnlessAStopWasAsked)
{
    const bool Stop = GetParam();
    const int Before = Handled;
    std::atomic<pid_t> Reader{0};
    std::string Line;
    bool Bad = false;
    std::thread Reading([&] {
        // As in vloom, the stop shows once its signal has been handled.
        TInterruptibleInput Buffer(FPipe[0], [Stop, Before] { return Stop && Handled != Before ? SIGINT : 0; });
        std::istream In(&Buffer);
        Reader = gettid();
        std::getline(In, Line);
        Bad = In.bad();
    });
    while (Reader == 0)
        std::this_thread::yield();
    WaitUntilReading(Reader);
    pthread_kill(Reading.native_handle(), SIGUSR1);
    while (Handled == Before)
        std::this_thread::yield();
    // Not stopped, the read is made again and waits for the line.
    if (!Stop) {
        WaitUntilReading(Reader);
        ASSERT_EQ(write(FPipe[1], "abc\n", 4), 4);
    }
    Reading.join();

    EXPECT_EQ(Bad, Stop);
    EXPECT_EQ(Line, Stop ? "" : "abc");
}

// A stop that came while the program did something else: the next read is not begun,
// even with bytes waiting.
TEST_F(InterruptibleInputTest, AStopCaughtBeforeTheReadEndsIt)
{
    ASSERT_EQ(write(FPipe[1], "abc\n", 4), 4);
    TInterruptibleInput Buffer(FPipe[0], [] { return SIGTERM; });
    std::istream In(&Buffer);
    std::string Line;
    std::getline(In, Line);

    EXPECT_TRUE(In.bad());
    EXPECT_EQ(Line, "");
}

// The kernel may give a signal sent to the process to any thread; the stop must still end
// the main thread's read.
TEST(InterruptsTest, AStopTakenByAnotherThreadEndsTheMainThreadsRead)
{
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    CatchInterrupts();
    const pid_t Main = gettid();
    std::atomic<bool> Returned{false};
    std::thread Other([&] {
        WaitUntilReading(Main);
        pthread_kill(pthread_self(), SIGHUP);
        // Should the read wait on, a line ends it, so that the test fails instead of hanging.
        for (int Wait = 0; Wait < 500 && !Returned; ++Wait)
            usleep(10000);
        if (!Returned) {
            EXPECT_EQ(write(Pipe[1], "abc\n", 4), 4);
        }
    });
    TInterruptibleInput Buffer(Pipe[0], CaughtSignal);
    std::istream In(&Buffer);
    std::string Line;
    std::getline(In, Line);
    Returned = true;
    Other.join();
    close(Pipe[0]);
    close(Pipe[1]);

    EXPECT_TRUE(In.bad());
    EXPECT_EQ(Line, "");
    EXPECT_EQ(CaughtSignal(), SIGHUP);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAStop, InterruptibleInputTest, testing::Bool());

} // namespace
