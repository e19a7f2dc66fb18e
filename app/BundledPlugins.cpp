/*
 * Points Qt at the plugins folder beside the running program, found through the /proc/self/exe
 * link because QCoreApplication's own path lookup needs an application object first.
 */
#include "app/BundledPlugins.h"

#include <QCoreApplication>
#include <QFile>

#include <filesystem>

void UseBundledPlugins()
{
    std::error_code Error;
    const std::filesystem::path Plugins =
        std::filesystem::read_symlink("/proc/self/exe", Error).parent_path() / ".veriloom" / "plugins";
    // A failed link read would leave a path relative to the working directory, so Error is tested
    // first.
    if (!Error && std::filesystem::is_directory(Plugins, Error))
        QCoreApplication::setLibraryPaths({QFile::decodeName(QByteArray::fromStdString(Plugins.string()))});
}
