// Shows the window as the program does, then saves a picture of each page, taken from
// the screen, into the folder given as the only argument. Used by tools/screenshots.sh.
#include "app/ApplicationTitle.h"
#include "app/QtDialogs.h"
#include "app/Unit1.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <utility>

int main(int argc, char* argv[])
{
    QApplication Application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    QApplication::setApplicationDisplayName(QString::fromUtf8(ApplicationTitle));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/veriloom.png")));

    QtDialogs TDialogs;
    TForm1 Form1(TDialogs);
    Form1.show();

    const QDir Output(QString::fromLocal8Bit(argv[1]));
    auto* Pages = Form1.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    const std::pair<const char*, const char*> Shots[] = {
        {"TabSheetMake", "make-checkfile.png"},
        {"TabSheetCheck", "check-files.png"},
        {"TabSheet1", "about.png"},
    };

    // Each step saves the page shown by the previous one, then shows the next; the
    // pause lets the X server draw it.
    int Next = 0;
    int Failures = 0;
    QTimer Step;
    Step.setInterval(500);
    QObject::connect(&Step, &QTimer::timeout, [&] {
        if (Next > 0) {
            const QString File = Output.filePath(QString::fromLatin1(Shots[Next - 1].second));
            const QPixmap Picture = Form1.screen()->grabWindow(Form1.winId());
            if (!Picture.save(File)) {
                std::fprintf(stderr, "cannot save %s\n", qPrintable(File));
                ++Failures;
            }
        }
        if (Next == static_cast<int>(std::size(Shots))) {
            QApplication::exit(Failures == 0 ? 0 : 1);
            return;
        }
        Pages->setCurrentWidget(Form1.findChild<QWidget*>(QString::fromLatin1(Shots[Next].first)));
        ++Next;
    });
    Step.start();
    return QApplication::exec();
}
