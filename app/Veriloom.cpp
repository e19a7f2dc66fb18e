// Starts Veriloom: the application titled "Veriloom" and its one window. An argument
// names a folder to choose or a checkfile to check at start-up.
#include "ApplicationTitle.h"
#include "QtDialogs.h"
#include "Unit1.h"

#include <QApplication>
#include <QIcon>

#include <filesystem>

namespace {

// A portable copy carries Qt's plugins in .veriloom/plugins beside the program and
// must use only those; an installed program finds the system's as usual. Qt loads
// the platform plugin while the application object is built, so this comes first.
void UseBundledPlugins()
{
    std::error_code Error;
    const std::filesystem::path Plugins =
        std::filesystem::read_symlink("/proc/self/exe", Error).parent_path() / ".veriloom" / "plugins";
    if (!Error && std::filesystem::is_directory(Plugins, Error))
        QCoreApplication::setLibraryPaths({QString::fromStdString(Plugins.string())});
}

} // namespace

int main(int argc, char* argv[])
{
    UseBundledPlugins();
    QApplication Application(argc, argv);
    QApplication::setApplicationDisplayName(QString::fromUtf8(ApplicationTitle));
    QApplication::setDesktopFileName(QStringLiteral("veriloom"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/veriloom.png")));

    QtDialogs TDialogs;
    TForm1 Form1(TDialogs);
    const QStringList Arguments = QCoreApplication::arguments();
    if (Arguments.size() > 1)
        Form1.Open(Arguments.at(1));
    Form1.show();
    return QApplication::exec();
}
