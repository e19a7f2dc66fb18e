// What the window tests share: finding controls, clicking as the user does, small
// folder trees, and noticing the moment an operation opens a given file or folder.
#pragma once

#include "TLineView.h"
#include "TestFiles.h"
#include "Unit1.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QTest>

#include <exception>
#include <filesystem>
#include <functional>
#include <sys/inotify.h>
#include <unistd.h>

template <typename T = QWidget> T* Control(const TForm1& Form, const char* Name)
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

// Each time the running operation asks whether to stop, it first waits until the window
// has let its pending events run: whatever the user does in answer to something the
// operation did is heard at its next question, with no race against the operation.
inline void HearEventsAtEachQuestion(TForm1& Form)
{
    Form.SetBeforeAbortQuestion([] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::processEvents(); }, Qt::BlockingQueuedConnection);
    });
}

// A click as the user makes it: queued, delivered when the running code lets events run.
inline void PostClick(QWidget* Button)
{
    const QPointF Centre = QRectF(Button->rect()).center();
    const QPointF Global = Button->mapToGlobal(Centre);
    QCoreApplication::postEvent(Button, new QMouseEvent(QEvent::MouseButtonPress, Centre, Global,
                                                        Qt::LeftButton, Qt::LeftButton,
                                                        Qt::NoModifier));
    QCoreApplication::postEvent(Button, new QMouseEvent(QEvent::MouseButtonRelease, Centre, Global,
                                                        Qt::LeftButton, Qt::NoButton,
                                                        Qt::NoModifier));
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

// Calls OnOpen from the event loop once something has opened Path: the first time an
// operation lets events run after reaching that folder or file.
class TOpenWatch {
public:
    TOpenWatch(const QByteArray& Path, std::function<void()> OnOpen)
        : FFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), FNotifier(FFd, QSocketNotifier::Read)
    {
        if (FFd < 0 || inotify_add_watch(FFd, Path.constData(), IN_OPEN) < 0)
            qFatal("cannot watch %s", Path.constData());
        QObject::connect(&FNotifier, &QSocketNotifier::activated, [this, OnOpen] {
            FNotifier.setEnabled(false);
            OnOpen();
        });
    }
    ~TOpenWatch() { close(FFd); }
    TOpenWatch(const TOpenWatch&) = delete;
    TOpenWatch& operator=(const TOpenWatch&) = delete;

private:
    int FFd;
    QSocketNotifier FNotifier;
};
