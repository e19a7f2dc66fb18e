// What the window tests share: finding controls, clicking as the user does, small
// folder trees, and noticing the moment an operation opens a given file or folder.
#pragma once

#include "TestFiles.h"
#include "app/TLineView.h"
#include "app/Unit1.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <unistd.h>

template <typename T = QWidget>
T* Control(const TForm1& Form, const char* Name)
{
    T* Found = Form.findChild<T*>(QString::fromLatin1(Name));
    if (Found == nullptr)
        qFatal("no control named %s", Name);
    return Found;
}

inline QString MemoText(const TForm1& Form, const char* Name)
{
    return Control<TLineView>(Form, Name)->toPlainText();
}

inline void Click(const TForm1& Form, const char* Name)
{
    QTest::mouseClick(Control(Form, Name), Qt::LeftButton);
}

// Lets events run until no operation runs: its lines shown, its boxes raised, the
// controls back. False if that takes longer than any operation of a test could.
[[nodiscard]] inline bool WaitUntilIdle(const TForm1& Form)
{
    return QTest::qWaitFor([&Form] { return !Form.Running(); }, 120000);
}

// A click as the user makes it: queued, delivered when the running code lets events run.
inline void PostClick(QWidget* Button)
{
    const QPointF Centre = QRectF(Button->rect()).center();
    const QPointF Global = Button->mapToGlobal(Centre);
    QCoreApplication::postEvent(Button, new QMouseEvent(QEvent::MouseButtonPress, Centre, Global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(Button, new QMouseEvent(QEvent::MouseButtonRelease, Centre, Global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

// The buttons a user could press now; a disabled page control disables those on it.
inline QStringList UsableButtons(const TForm1& Form)
{
    QStringList Usable;
    for (QAbstractButton* Button : Form.findChildren<QAbstractButton*>())
        if (Button->isEnabled() && !Button->objectName().isEmpty())
            Usable << Button->objectName();
    Usable.sort();
    return Usable;
}

// The byte-file helpers for QByteArray paths and contents, which are the file system's
// bytes, so that names need not be valid text.
inline bool WriteFile(const QByteArray& Path, const QByteArray& Content)
{
    try {
        std::filesystem::create_directories(std::filesystem::path(Path.toStdString()).parent_path());
        WriteBytes(Path.toStdString(), Content.toStdString());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

inline QByteArray ReadFile(const QByteArray& Path)
{
    try {
        return QByteArray::fromStdString(ReadBytes(Path.toStdString()));
    } catch (const std::exception&) {
        return "(unreadable)";
    }
}

// Runs Work on the window's thread and waits for it, from the operation's thread. Work
// crosses in a mailbox under a lock of the test's own, and Qt's queue carries only a
// call without data, so that the hand-over is ordered where ThreadSanitizer sees it.
struct TWindowMailbox {
    std::mutex Lock;
    std::condition_variable Done;
    std::function<void()> Work;
    bool Finished = false;
};
inline TWindowMailbox WindowMailbox;

inline void RunOnWindowThread(std::function<void()> Work)
{
    std::unique_lock Lock(WindowMailbox.Lock);
    WindowMailbox.Work = std::move(Work);
    WindowMailbox.Finished = false;
    Lock.unlock();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            std::unique_lock Taken(WindowMailbox.Lock);
            const std::function<void()> Posted = std::move(WindowMailbox.Work);
            Taken.unlock();
            Posted();
            Taken.lock();
            WindowMailbox.Finished = true;
            WindowMailbox.Done.notify_all();
        },
        Qt::QueuedConnection);
    Lock.lock();
    WindowMailbox.Done.wait(Lock, [] { return WindowMailbox.Finished; });
}

// Clicks Abort as the user would, once the running operation has reported an event
// that Seen picks: the worker hears it at its next question, whatever it reads ahead,
// since each question first lets the window's events run.
inline void ClickAbortAfter(TForm1& Form, std::function<bool(const TOperationEvent&)> Seen)
{
    auto Due = std::make_shared<bool>(false);
    QObject::connect(Form.findChild<TOperationThread*>(), &TOperationThread::Reported, &Form,
                     [Due, Seen](const TOperationEvent& Event) { *Due = *Due || Seen(Event); });
    Form.SetBeforeAbortQuestion([&Form, Due, Clicked = false]() mutable {
        RunOnWindowThread([&] {
            QCoreApplication::processEvents();
            if (*Due && !Clicked) {
                Clicked = true;
                Click(Form, "ButtonAbort");
            }
        });
    });
}
