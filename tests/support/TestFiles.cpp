/*
 * Builds throwaway folders and files for tests and reads them back as raw bytes. A TTempFolder
 * makes its root in the constructor, and its other methods join relative names to that root with
 * '/'. Failures to create, write, read or list are thrown, while failures to clean up are ignored.
 */
#include "TestFiles.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace {

// Names are UTF-8 inside the program; the run-time of Windows would take narrow names in
// the ANSI code page.
std::filesystem::path FileSystemPath(const std::string& Path)
{
#ifdef _WIN32
    return std::filesystem::path(std::u8string(Path.begin(), Path.end()));
#else
    return Path;
#endif
}

} // namespace

#ifdef _WIN32
// The C run-time of Windows has no mkdtemp.
char* mkdtemp(char* Template)
{
    // create_directory gives false for a folder that exists already, so a name taken in the
    // meantime yields null instead of a shared folder.
    return _mktemp(Template) != nullptr && std::filesystem::create_directory(Template) ? Template : nullptr;
}
#endif

TTempFolder::TTempFolder()
{
    std::string Template = (std::filesystem::temp_directory_path() / "veriloom-test-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so Template has to be writable and holds the final name
    // afterwards.
    if (!mkdtemp(Template.data()))
        throw std::runtime_error("cannot create a temporary folder from " + Template);
    FRoot = Template;
#ifdef _WIN32
    // Paths inside the program have '/' between folders, as vloom.exe's arguments get them.
    std::replace(FRoot.begin(), FRoot.end(), '\\', '/');
#endif
}

TTempFolder::~TTempFolder()
{
    std::error_code Ignored;
    // The error_code overload keeps file system errors, such as a file still open on Windows, from
    // being thrown out of a destructor.
    std::filesystem::remove_all(FRoot, Ignored);
}

std::string TTempFolder::Path(std::string_view Relative) const
{
    return FRoot + "/" + std::string(Relative);
}

std::string TTempFolder::Make(std::string_view Relative, std::string_view Content) const
{
    const std::string FilePath = Path(Relative);
    std::filesystem::create_directories(FileSystemPath(FilePath).parent_path());
    WriteBytes(FilePath, Content);
    return FilePath;
}

std::string TTempFolder::MakeFolder(std::string_view Relative) const
{
    const std::string FolderPath = Path(Relative);
    std::filesystem::create_directories(FileSystemPath(FolderPath));
    return FolderPath;
}

void WriteBytes(const std::string& Path, std::string_view Content)
{
    std::ofstream Out(FileSystemPath(Path), std::ios::binary | std::ios::trunc);
    Out.write(Content.data(), static_cast<std::streamsize>(Content.size()));
    // A failed open or write also shows here; left to the stream's destructor, a failed flush
    // would pass unnoticed.
    if (!Out.flush())
        throw std::runtime_error("cannot write " + Path);
}

std::string ReadBytes(const std::string& Path)
{
    std::ifstream In(FileSystemPath(Path), std::ios::binary);
    if (!In)
        throw std::runtime_error("cannot read " + Path);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

std::vector<std::string> ListingOrder(const std::string& Folder)
{
    std::vector<std::string> Names;
    // closedir runs on each way out, also when push_back throws; unique_ptr does not call it for
    // null.
    std::unique_ptr<DIR, int (*)(DIR*)> Dir(opendir(Folder.c_str()), closedir);
    if (!Dir)
        throw std::runtime_error("cannot list " + Folder);
    while (const dirent* Entry = readdir(Dir.get())) {
        std::string Name = Entry->d_name;
        if (Name != "." && Name != "..")
            Names.push_back(Name);
    }
    return Names;
}
