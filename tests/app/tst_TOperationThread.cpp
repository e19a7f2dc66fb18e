// The thread the window's operations run on: what they report reaches the window's
// thread in order, an abort is read live, and the thread is joined, never cut off.
#include "app/TOperationThread.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <semaphore>
#include <string>
#include <vector>

class tst_TOperationThread : public QObject {
    Q_OBJECT

private slots:
    // The thousand reports are sent in a tight loop from the other thread, so a lost, repeated or
    // swapped one shows up when the paths are compared with their index.
    void reportsArriveInOrderOnTheWindowsThreadThenFinished()
    {
        std::atomic<bool> Abort = false;
        TOperationThread Operations(Abort);
        std::vector<std::string> Paths;
        bool OnWindowThread = true;
        // The context object belongs to the window's thread, so Qt queues a signal from another
        // thread and runs this lambda here. That is why Paths needs no lock.
        connect(&Operations, &TOperationThread::Reported, this, [&](const TOperationEvent& Event) {
            // Once false, the flag stays false, so a single delivery on the wrong thread fails the
            // test.
            OnWindowThread = OnWindowThread && QThread::currentThread() == thread();
            Paths.push_back(std::get<TFolderEntered>(Event).Path);
        });
        QSignalSpy Finished(&Operations, &TOperationThread::Finished);
        std::atomic<bool> RanElsewhere = false;

        Operations.Start([this, &RanElsewhere](TOperationView& View) {
            RanElsewhere = QThread::currentThread() != thread();
            for (int Index = 0; Index < 1000; ++Index)
                View.Report(TFolderEntered{std::to_string(Index)});
        });

        // The wait runs the event loop, which delivers the queued reports. Nothing waits after it,
        // so a report arriving later than Finished would make the count fall short.
        QTRY_COMPARE(Finished.count(), 1);
        QVERIFY(RanElsewhere);
        QVERIFY(OnWindowThread);
        QCOMPARE(Paths.size(), 1000u);
        for (std::size_t Index = 0; Index < Paths.size(); ++Index)
            QCOMPARE(Paths[Index], std::to_string(Index));
    }

    // The hook runs before the flag is read, on the operation's thread.
    void theAbortQuestionReadsTheFlagAfterTheHook()
    {
        std::atomic<bool> Abort = false;
        TOperationThread Operations(Abort);
        QSignalSpy Finished(&Operations, &TOperationThread::Finished);
        int Questions = 0;
        Operations.SetBeforeAbortQuestion([&] {
            // The second question sets the flag just before it is read, giving false, true, true.
            // Reading first would give false, false, true.
            if (++Questions == 2)
                Abort = true;
        });
        std::vector<bool> Answers;

        Operations.Start([&Answers](TOperationView& View) {
            for (int Asked = 0; Asked < 3; ++Asked)
                Answers.push_back(View.AbortRequested());
        });

        QTRY_COMPARE(Finished.count(), 1);
        QCOMPARE(Answers, (std::vector<bool>{false, true, true}));
    }

    void endingTheThreadLetsTheRunningOperationFinish()
    {
        std::atomic<bool> Abort = false;
        // The semaphores and both flags are declared outside the block because the operation still
        // uses them while the thread object is being destroyed.
        std::binary_semaphore Started(0);
        std::binary_semaphore Proceed(0);
        std::atomic<bool> Done = false;
        {
            TOperationThread Operations(Abort);
            Operations.Start([&](TOperationView&) {
                Started.release();
                Proceed.acquire();
                Done = true;
            });
            // Without this wait the block could end before the operation had begun, and the test
            // would not cover a running one.
            Started.acquire();
            Proceed.release();
        }
        QVERIFY(Done);
    }
};

QTEST_MAIN(tst_TOperationThread)
#include "tst_TOperationThread.moc"
