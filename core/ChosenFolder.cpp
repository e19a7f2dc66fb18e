/*
 * Brings a folder's text into one form and joins or splits paths by text alone; only FolderError
 * asks the file system. After NormalisedFolder only a root ends in '/', which is how the other two
 * tell whether a separator must be added or skipped.
 */
#include "core/ChosenFolder.h"

#include "platform/Files.h"
#include "platform/Folders.h"

#include <cerrno>

std::string NormalisedFolder(std::string_view Chosen)
{
    if (Chosen.empty())
        return "";
    // The root stays as it is: "/", and on Windows a drive's "C:/" (without its '/', "C:"
    // would name the drive's working folder).
    const bool DriveRoot = IsAbsolutePath(Chosen) && Chosen.size() >= 3 && Chosen[1] == ':' && Chosen[2] == '/';
    std::string Folder(DriveRoot ? Chosen.substr(0, 3) : Chosen.starts_with('/') ? "/" : "");
    std::size_t Start = Folder.size();
    while (Start < Chosen.size()) {
        std::size_t End = Chosen.find('/', Start);
        if (End == std::string_view::npos)
            End = Chosen.size();
        const std::string_view Component = Chosen.substr(Start, End - Start);
        // "a//./b/" yields "a", "", "." and "b", of which "a" and "b" are kept.
        if (!Component.empty() && Component != ".") {
            if (!Folder.empty() && Folder.back() != '/')
                Folder += '/';
            Folder += Component;
        }
        Start = End + 1;
    }
    // Nothing is left only when a relative path held just "." components and slashes.
    return Folder.empty() ? "." : Folder;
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
    // Folder is not compared with Path, so the caller must ensure that it leads it. The result
    // points into Path's text and must not outlive it.
    const std::size_t Start = Folder.size() + (Folder.ends_with('/') ? 0 : 1);
    return Start < Path.size() ? Path.substr(Start) : std::string_view();
}

int FolderError(const std::string& Path)
{
    TFileFacts Status;
    if (!FactsOfPath(Path, Status))
        return LastErrorNumber();
    return Status.Kind == TFileKind::Folder ? 0 : ENOTDIR;
}
