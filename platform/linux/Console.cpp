#include "platform/Console.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

std::atomic<int> Caught{0};
static_assert(std::atomic<int>::is_always_lock_free, "the flag is set from a signal handler");

// The thread that installed the handlers: the one whose blocking calls must end.
pid_t MainThread = 0;

extern "C" void OnInterrupt(int Signal)
{
    int None = 0;
    Caught.compare_exchange_strong(None, Signal);
    // The kernel may hand a signal sent to the process to any of its threads; passed on,
    // it also interrupts what the main thread waits for.
    const int SavedErrno = errno;
    if (gettid() != MainThread)
        tgkill(getpid(), MainThread, Signal);
    errno = SavedErrno;
}

} // namespace

void CatchInterrupts()
{
    MainThread = gettid();
    struct sigaction Action {};
    Action.sa_handler = OnInterrupt;
    sigemptyset(&Action.sa_mask);
    // No SA_RESTART: a call that waits on the outside world (the open of a FIFO without
    // its reader, a read of standard input) returns EINTR, so that the run can stop;
    // calls that must go on retry themselves.
    Action.sa_flags = 0;
    sigaction(SIGINT, &Action, nullptr);
    sigaction(SIGTERM, &Action, nullptr);
    sigaction(SIGHUP, &Action, nullptr);
}

int CaughtSignal()
{
    return Caught.load();
}

void RequestStop(int Signal)
{
    tgkill(getpid(), MainThread, Signal);
}

std::string StopName(int Signal)
{
    const char* Name = sigabbrev_np(Signal);
    return Name ? Name : std::to_string(Signal);
}

bool IsOpen(int Descriptor)
{
    return fcntl(Descriptor, F_GETFD) != -1;
}

bool IsTerminal(int Descriptor)
{
    return isatty(Descriptor) == 1;
}

unsigned TerminalColumns(int Descriptor)
{
    winsize Size{};
    return ioctl(Descriptor, TIOCGWINSZ, &Size) == 0 ? Size.ws_col : 0;
}

int64_t ReadStream(int Descriptor, void* Buffer, std::size_t Count, int& Error)
{
    const ssize_t Got = read(Descriptor, Buffer, Count);
    if (Got < 0)
        Error = errno;
    return Got;
}

TConsoleOutput::TConsoleOutput(int Descriptor) : FDescriptor(Descriptor) {}

int TConsoleOutput::Write(const char* Data, std::size_t Size)
{
    std::size_t Done = 0;
    while (Done < Size) {
        const ssize_t Written = write(FDescriptor, Data + Done, Size - Done);
        if (Written > 0)
            Done += static_cast<std::size_t>(Written);
        else if (Written == 0)
            return EIO;
        else if (errno != EINTR)
            return errno;
    }
    return 0;
}

std::vector<std::string> ProgramArguments(int Count, char** Arguments)
{
    return {Arguments + std::min(Count, 1), Arguments + Count};
}
