#include "app/TOperationThread.h"

#include <utility>

TOperationWorker::TOperationWorker(const std::atomic<bool>& AbortFlag) : FAbortFlag(AbortFlag) {}

void TOperationWorker::Run(const TWork& Work)
{
    Work(*this);
    emit Finished();
}

void TOperationWorker::Report(const TOperationEvent& Event)
{
    emit Reported(Event);
}

bool TOperationWorker::AbortRequested()
{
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
    connect(FWorker, &TOperationWorker::Reported, this, &TOperationThread::Reported, Qt::QueuedConnection);
    connect(FWorker, &TOperationWorker::Finished, this, &TOperationThread::Finished, Qt::QueuedConnection);
    FThread.start();
}

TOperationThread::~TOperationThread()
{
    FThread.quit();
    FThread.wait();
}

void TOperationThread::Start(TWork Work)
{
    QMetaObject::invokeMethod(
        FWorker, [Worker = FWorker, Work = std::move(Work)] { Worker->Run(Work); }, Qt::QueuedConnection);
}

void TOperationThread::SetBeforeAbortQuestion(std::function<void()> Hook)
{
    FWorker->FBeforeAbortQuestion = std::move(Hook);
}
