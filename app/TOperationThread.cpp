/*
 * Passes work to a worker object on its own thread and brings its events back. Start stores the
 * work and queues a signal that makes Run execute it there; Report fills FEvents, and
 * DeliverEvents empties it on the window's thread. FLock guards the work, the events and FEnded.
 * FWork holds one item, so the next Start must wait for Finished.
 */
#include "app/TOperationThread.h"

#include <utility>

TOperationWorker::TOperationWorker(const std::atomic<bool>& AbortFlag) : FAbortFlag(AbortFlag)
{
    // Run is queued because WorkPosted is emitted on the window's thread.
    connect(this, &TOperationWorker::WorkPosted, this, &TOperationWorker::Run, Qt::QueuedConnection);
}

TOperationWorker::~TOperationWorker()
{
    // The window's thread took the events last; the lock orders that before they go.
    const std::lock_guard Lock(FLock);
    FEvents.clear();
}

void TOperationWorker::Post(TWork Work)
{
    {
        const std::lock_guard Lock(FLock);
        FWork = std::move(Work);
        FEnded = false;
    }
    emit WorkPosted();
}

void TOperationWorker::Run()
{
    TWork Work;
    {
        const std::lock_guard Lock(FLock);
        Work = std::move(FWork);
    }
    // Runs without the lock, since Report takes it and TakeEvents must be able to empty the queue
    // meanwhile.
    Work(*this);
    bool Wake = false;
    {
        const std::lock_guard Lock(FLock);
        // If events still wait, their wake-up is still to come and will find FEnded too; a new one
        // is needed only when the queue is empty.
        Wake = FEvents.empty();
        FEnded = true;
    }
    if (Wake)
        emit EventsPosted();
}

bool TOperationWorker::PostEvent(TOperationEvent Event)
{
    const std::lock_guard Lock(FLock);
    FEvents.push_back(std::move(Event));
    return FEvents.size() == 1;
}

void TOperationWorker::Report(const TOperationEvent& Event)
{
    // One wake-up for a run of events: the window takes all that wait at once.
    if (PostEvent(Event))
        emit EventsPosted();
}

std::deque<TOperationEvent> TOperationWorker::TakeEvents(bool& Ended)
{
    const std::lock_guard Lock(FLock);
    // Taken together with the events and reset, so the end is announced once, after the last of
    // them.
    Ended = std::exchange(FEnded, false);
    return std::exchange(FEvents, {});
}

bool TOperationWorker::AbortRequested()
{
    // The hook runs before the flag is read, so an abort set during it counts at once.
    if (FBeforeAbortQuestion)
        FBeforeAbortQuestion();
    return FAbortFlag.load();
}

TOperationThread::TOperationThread(const std::atomic<bool>& AbortFlag, QObject* Parent)
    : QObject(Parent), FWorker(new TOperationWorker(AbortFlag))
{
    qRegisterMetaType<TOperationEvent>();
    FWorker->moveToThread(&FThread);
    connect(&FThread, &QThread::finished, FWorker, &QObject::deleteLater);
    connect(FWorker, &TOperationWorker::EventsPosted, this, &TOperationThread::DeliverEvents, Qt::QueuedConnection);
    FThread.start();
}

TOperationThread::~TOperationThread()
{
    // quit takes effect when control returns to the thread's event loop, so a running operation
    // finishes before wait returns.
    FThread.quit();
    FThread.wait();
}

void TOperationThread::Start(TWork Work)
{
    FWorker->Post(std::move(Work));
}

void TOperationThread::DeliverEvents()
{
    bool Ended = false;
    for (const TOperationEvent& Event : FWorker->TakeEvents(Ended))
        emit Reported(Event);
    if (Ended)
        emit Finished();
}

void TOperationThread::SetBeforeAbortQuestion(std::function<void()> Hook)
{
    FWorker->FBeforeAbortQuestion = std::move(Hook);
}
