// Runs an operation on a std::thread of its own: core's synchronous call, unchanged.
// Its events wait in a mailbox under a lock until the window's thread takes them; Wake
// (a PostMessage in the window) only tells that thread to look, once per batch.
#pragma once

#include "winapp/TOperationRunner.h"

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class TThreadRunner final : public TOperationRunner, private TOperationView {
public:
    // The running operation asks Abort, on its own thread, each time it asks whether to
    // stop. Wake is
    // called on the worker thread when events wait that nobody has been told of yet,
    // and once when the work has ended.
    TThreadRunner(std::function<bool()> Abort, std::function<void()> Wake);
    // Lets a running operation reach its end: the thread is never left running.
    ~TThreadRunner() override;

    void Start(TWork Work) override;
    // From the window's thread: the events reported since the last call, in order, and
    // whether the work ended after them (its thread is then joined).
    std::deque<TOperationEvent> TakeEvents(bool& Ended);

private:
    void Report(const TOperationEvent& Event) override;
    bool AbortRequested() override;
    // Under FLock: whether Wake is due.
    bool WakeDue();

    std::function<bool()> FAbort;
    std::function<void()> FWake;
    std::mutex FLock;
    std::deque<TOperationEvent> FEvents;
    bool FWakePending = false;
    bool FEnded = false;
    std::thread FThread;
};
