// Runs one operation through the window's own code, offscreen, for the comparison
// scripts: chooses FOLDER and clicks "Go!", or answers CHECKFILE in the open dialog and
// clicks "Open Checkfile...". Prints the lines the view shows and the seconds the click
// took; fails when the operation did not end as a finished run does.
//
// Usage: window_driver make FOLDER | window_driver check CHECKFILE
#include "app/TDialogs.h"
#include "app/TLineView.h"
#include "app/Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

// Answers every dialog with the path given on the command line and keeps what the
// window would have shown in a box.
class TScriptedDialogs final : public TDialogs {
public:
    explicit TScriptedDialogs(const QString& Answer) : FAnswer(Answer) {}

    std::optional<QString> ChooseFolder(const QString&) override { return FAnswer; }
    std::optional<QString> OpenCheckfile(const QString&, const QString&) override { return FAnswer; }
    void ShowMessage(const QString& Text) override { Boxes << Text; }
    void ShowError(const QString& Text) override { Boxes << Text; }

    QStringList Boxes;

private:
    QString FAnswer;
};

} // namespace

int main(int argc, char* argv[])
{
    const bool Make = argc == 3 && std::strcmp(argv[1], "make") == 0;
    const bool Check = argc == 3 && std::strcmp(argv[1], "check") == 0;
    if (!Make && !Check) {
        std::fprintf(stderr, "usage: %s make FOLDER | %s check CHECKFILE\n", argv[0], argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication Application(argc, argv);

    // A program folder without a checkfile, so that nothing starts by itself.
    QTemporaryDir ProgramFolder;
    TScriptedDialogs Answers(QFile::decodeName(argv[2]));
    TForm1 Form(Answers, ProgramFolder.path());
    Form.show();
    QCoreApplication::processEvents();

    if (Make)
        Form.findChild<QPushButton*>(QStringLiteral("ButtonScanFolder"))->click();
    auto* Button = Form.findChild<QPushButton*>(QLatin1String(Make ? "ButtonGo" : "ButtonFindCheckFile"));
    auto* Memo = Form.findChild<TLineView*>(QLatin1String(Make ? "MemoMake" : "MemoCheck"));
    QElapsedTimer Clock;
    Clock.start();
    Button->click();
    // The operation runs on the window's operation thread: it has ended once the window
    // is idle again.
    while (Form.Running())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double Seconds = static_cast<double>(Clock.nsecsElapsed()) / 1e9;

    const QString Last = Memo->lineCount() > 0 ? Memo->line(Memo->lineCount() - 1) : QString();
    const bool Finished = Answers.Boxes.isEmpty()
                          && (Make ? Last.startsWith(QStringLiteral("Operation complete."))
                                   : Last == QStringLiteral("EVERY FILE APPEARS OK!"));
    std::printf("%lld lines shown in %.3f s\n", static_cast<long long>(Memo->lineCount()), Seconds);
    if (!Finished)
        std::fprintf(stderr, "did not finish: %s\n",
                     qPrintable(Answers.Boxes.isEmpty() ? Last : Answers.Boxes.join(u'\n')));
    return Finished ? 0 : 1;
}
