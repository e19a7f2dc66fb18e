#include "Interrupt.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<int> Caught{0};
static_assert(std::atomic<int>::is_always_lock_free, "the flag is set from a signal handler");

extern "C" void OnInterrupt(int Signal)
{
    int None = 0;
    Caught.compare_exchange_strong(None, Signal);
}

} // namespace

void CatchInterrupts()
{
    struct sigaction Action {};
    Action.sa_handler = OnInterrupt;
    sigemptyset(&Action.sa_mask);
    // Reads and writes resume after the handler; the operation notices the flag itself.
    Action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &Action, nullptr);
    sigaction(SIGTERM, &Action, nullptr);
    sigaction(SIGHUP, &Action, nullptr);
}

int CaughtSignal()
{
    return Caught.load();
}
