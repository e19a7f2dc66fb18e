/*
 * Carries events from a worker thread to the window's thread through a queue under FLock. Report
 * and the end of the work both ask WakeDue, so only the first since the last TakeEvents calls
 * FWake; TakeEvents empties the queue and clears that mark.
 */
#include "winapp/TThreadRunner.h"

#include <utility>

TThreadRunner::TThreadRunner(std::function<bool()> Abort, std::function<void()> Wake)
    : FAbort(std::move(Abort)), FWake(std::move(Wake))
{
}

TThreadRunner::~TThreadRunner()
{
    if (FThread.joinable())
        FThread.join();
}

void TThreadRunner::Start(TWork Work)
{
    // Assigning to a std::thread that is still joinable would terminate the program.
    if (FThread.joinable())
        FThread.join();
    {
        const std::lock_guard Lock(FLock);
        FEvents.clear();
        FEnded = false;
        FWakePending = false;
    }
    FThread = std::thread([this, Work = std::move(Work)] {
        Work(*this);
        bool Wake;
        {
            const std::lock_guard Lock(FLock);
            FEnded = true;
            Wake = WakeDue();
        }
        if (Wake)
            FWake();
    });
}

bool TThreadRunner::WakeDue()
{
    return !std::exchange(FWakePending, true);
}

void TThreadRunner::Report(const TOperationEvent& Event)
{
    bool Wake;
    {
        const std::lock_guard Lock(FLock);
        FEvents.push_back(Event);
        Wake = WakeDue();
    }
    // Called after FLock is released, so that the woken thread need not wait for it.
    if (Wake)
        FWake();
}

bool TThreadRunner::AbortRequested()
{
    return FAbort();
}

std::deque<TOperationEvent> TThreadRunner::TakeEvents(bool& Ended)
{
    std::deque<TOperationEvent> Taken;
    {
        const std::lock_guard Lock(FLock);
        Taken.swap(FEvents);
        FWakePending = false;
        // The end is told once; a stray wake-up later finds nothing.
        Ended = std::exchange(FEnded, false);
    }
    // Joined outside the lock; the worker has only its last wake-up left to do.
    if (Ended && FThread.joinable())
        FThread.join();
    return Taken;
}
