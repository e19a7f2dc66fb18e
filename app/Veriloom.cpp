// Starts Veriloom: the application titled "Veriloom" and its one window. An argument
// names a folder to choose or a checkfile to check at start-up.
#include "app/ApplicationTitle.h"
#include "app/BundledPlugins.h"
#include "app/QtDialogs.h"
#include "app/Unit1.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    UseBundledPlugins();
    QApplication Application(argc, argv);
    QApplication::setApplicationDisplayName(QString::fromUtf8(ApplicationTitle));
    QApplication::setDesktopFileName(QStringLiteral("veriloom"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/veriloom.png")));

    QtDialogs TDialogs;
    TForm1 Form1(TDialogs);
    Form1.OpenArguments(QCoreApplication::arguments().mid(1));
    Form1.show();
    return QApplication::exec();
}
