// Drives the window offscreen from inside a portable folder, built with the portable
// program's RUNPATH so that it loads the same bundled libraries and plugins:
//   portable_driver check        shows the window from its own folder, waits for the
//                                automatic check and prints what the check view shows;
//   portable_driver make FOLDER  chooses FOLDER, clicks "Go!" and prints the make view.
// Fails when the operation did not run or raised a box.
#include "app/BundledPlugins.h"
#include "app/TDialogs.h"
#include "app/TLineView.h"
#include "app/Unit1.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPushButton>

#include <cstdio>
#include <cstring>

namespace {

class TScriptedDialogs final : public TDialogs {
public:
    explicit TScriptedDialogs(const QString& Folder) : FFolder(Folder) {}

    std::optional<QString> ChooseFolder(const QString&) override { return FFolder; }
    std::optional<QString> OpenCheckfile(const QString&, const QString&) override
    {
        Boxes << QStringLiteral("asked for a checkfile");
        return std::nullopt;
    }
    void ShowMessage(const QString& Text) override { Boxes << Text; }
    void ShowError(const QString& Text) override { Boxes << Text; }

    QStringList Boxes;

private:
    QString FFolder;
};

} // namespace

int main(int argc, char* argv[])
{
    const bool Make = argc == 3 && std::strcmp(argv[1], "make") == 0;
    const bool Check = argc == 2 && std::strcmp(argv[1], "check") == 0;
    if (!Make && !Check) {
        std::fprintf(stderr, "usage: %s check | %s make FOLDER\n", argv[0], argv[0]);
        return 2;
    }
    UseBundledPlugins();
    QApplication Application(argc, argv);
    TScriptedDialogs Answers(Make ? QFile::decodeName(argv[2]) : QString());
    TForm1 Form(Answers);
    auto* Open = Form.findChild<QPushButton*>(QStringLiteral("ButtonFindCheckFile"));
    bool Checked = false;
    // The automatic check starts as a click on the open button; it runs on the window's
    // operation thread, so its report is whole only once the window is idle again.
    QObject::connect(Open, &QPushButton::clicked, [&Checked] { Checked = true; });
    Form.show();

    if (Make) {
        Form.findChild<QPushButton*>(QStringLiteral("ButtonScanFolder"))->click();
        Form.findChild<QPushButton*>(QStringLiteral("ButtonGo"))->click();
    }
    const QDeadlineTimer Deadline(60000);
    const auto Ended = [&] { return (Make || Checked) && !Form.Running(); };
    while (!Ended() && !Deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const auto* Memo = Form.findChild<TLineView*>(QLatin1String(Make ? "MemoMake" : "MemoCheck"));
    std::printf("%s\n", qPrintable(Memo->toPlainText()));
    if (!Answers.Boxes.isEmpty())
        std::fprintf(stderr, "box: %s\n", qPrintable(Answers.Boxes.join(u'\n')));
    return Ended() && Answers.Boxes.isEmpty() ? 0 : 1;
}
