// Runs the window's operations on a thread of their own, one at a time, so that the
// window's thread stays free to repaint, answer assistive tools and hear Abort. The
// operation is core's synchronous call, unchanged: its events travel back to the
// window's thread as queued signals, and it learns of an abort from a flag that the
// window sets.
#pragma once

#include "core/OperationEvents.h"
#include "core/OperationView.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

Q_DECLARE_METATYPE(TOperationEvent)

// The view an operation reports to, living on the operation's thread. Work and events
// cross between the threads in mailboxes under FLock; Qt's queued signals only wake the
// other side, so that the hand-over is ordered by a lock this program owns.
class TOperationWorker final : public QObject, public TOperationView {
    Q_OBJECT

public:
    using TWork = std::function<void(TOperationView& View)>;

    explicit TOperationWorker(const std::atomic<bool>& AbortFlag);
    ~TOperationWorker() override;

    // From the window's thread: runs Work on the worker's thread.
    void Post(TWork Work);
    // From the window's thread: the events reported since the last call, and whether the
    // operation has ended after them.
    std::deque<TOperationEvent> TakeEvents(bool& Ended);

    void Report(const TOperationEvent& Event) override;
    bool AbortRequested() override;

    std::function<void()> FBeforeAbortQuestion;

signals:
    void WorkPosted();
    void EventsPosted();

private:
    void Run();
    // Under FLock; true when the window must be woken.
    bool PostEvent(TOperationEvent Event);

    const std::atomic<bool>& FAbortFlag;
    std::mutex FLock;
    TWork FWork;
    std::deque<TOperationEvent> FEvents;
    bool FEnded = false;
};

class TOperationThread final : public QObject {
    Q_OBJECT

public:
    using TWork = TOperationWorker::TWork;

    // The running operation reads AbortFlag each time it asks whether to stop.
    explicit TOperationThread(const std::atomic<bool>& AbortFlag, QObject* Parent = nullptr);
    // Lets a running operation reach its end, then ends the thread: it is never left
    // running nor cut off.
    ~TOperationThread() override;

    // Runs Work on the operation's thread. What it reports arrives as Reported, in
    // order, on this object's thread, and after the last of it Finished.
    void Start(TWork Work);

    // For tests, set while no operation runs: called on the operation's thread each time
    // the operation asks whether to stop, so that a test can hold the operation there or
    // let the window catch up first.
    void SetBeforeAbortQuestion(std::function<void()> Hook);

signals:
    void Reported(const TOperationEvent& Event);
    void Finished();

private:
    void DeliverEvents();

    QThread FThread;
    TOperationWorker* FWorker; // lives on FThread, deleted when FThread ends
};
