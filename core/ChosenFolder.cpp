#include "ChosenFolder.h"

#include <cerrno>
#include <sys/stat.h>

std::string NormalisedFolder(std::string_view Chosen)
{
    std::string Folder;
    Folder.reserve(Chosen.size());
    for (char Character : Chosen)
        if (Character != '/' || Folder.empty() || Folder.back() != '/')
            Folder += Character;
    if (Folder.size() > 1 && Folder.back() == '/')
        Folder.pop_back();
    return Folder;
}

std::string PathInFolder(std::string_view Folder, std::string_view Name)
{
    std::string Path;
    Path.reserve(Folder.size() + 1 + Name.size());
    Path += Folder;
    if (!Folder.ends_with('/'))
        Path += '/';
    Path += Name;
    return Path;
}

std::string_view PathBelowFolder(std::string_view Folder, std::string_view Path)
{
    const std::size_t Start = Folder.size() + (Folder.ends_with('/') ? 0 : 1);
    return Start < Path.size() ? Path.substr(Start) : std::string_view();
}

int FolderError(const std::string& Path)
{
    struct stat Status {};
    if (stat(Path.c_str(), &Status) != 0)
        return errno;
    return S_ISDIR(Status.st_mode) ? 0 : ENOTDIR;
}
