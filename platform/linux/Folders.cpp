/*
 * Reads folders through one open directory handle and answers questions about paths. ListFolder
 * takes the folder's identity and its files' facts relative to that handle, so they stay with the
 * folder opened even if its path is renamed meanwhile.
 */
#include "platform/Folders.h"

#include "platform/linux/StatFacts.h"

#include <cerrno>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

const char* const PathSeparators = "/";

namespace {

// Some file systems leave the type unknown. Sockets, pipes and devices become Other, and Hidden
// never arises here.
TEntryType TypeOf(unsigned char Type)
{
    switch (Type) {
    case DT_UNKNOWN:
        return TEntryType::Unknown;
    case DT_REG:
        return TEntryType::Regular;
    case DT_DIR:
        return TEntryType::Folder;
    case DT_LNK:
        return TEntryType::Link;
    default:
        return TEntryType::Other;
    }
}

} // namespace

TFolderListing ListFolder(const std::string& Folder, bool FileFacts)
{
    TFolderListing Listing;
    struct stat Status {};
    std::unique_ptr<DIR, int (*)(DIR*)> Dir(opendir(Folder.c_str()), closedir);
    if (!Dir || fstat(dirfd(Dir.get()), &Status) != 0) {
        Listing.Error = errno;
        return Listing;
    }
    // Copied now, because the loop reuses Status for the entries.
    Listing.Device = Status.st_dev;
    Listing.Inode = Status.st_ino;
    // readdir answers NULL both at the end and on failure; only errno tells them apart.
    for (;;) {
        // Reset before each readdir, since the fstatat of the previous round may have left an
        // error behind.
        errno = 0;
        const dirent* Entry = readdir(Dir.get());
        if (Entry == nullptr)
            break;
        Listing.Entries.push_back({Entry->d_name, TypeOf(Entry->d_type)});
        // An entry of unknown type is asked too: if it proves regular it gets Facts, while its
        // Type stays Unknown. A file gone since the listing merely has none.
        if (FileFacts && (Entry->d_type == DT_REG || Entry->d_type == DT_UNKNOWN)
            && fstatat(dirfd(Dir.get()), Entry->d_name, &Status, 0) == 0 && S_ISREG(Status.st_mode))
            Listing.Entries.back().Facts = FactsFrom(Status);
    }
    if (errno != 0) {
        Listing.Error = errno;
        Listing.Entries.clear();
    }
    return Listing;
}

// A path that cannot be examined counts as no link.
bool IsLink(const std::string& Path)
{
    struct stat Link {};
    return lstat(Path.c_str(), &Link) == 0 && S_ISLNK(Link.st_mode);
}

int LastErrorNumber()
{
    return errno;
}

std::string WorkingFolder()
{
    std::string Folder(4096, '\0');
    // ERANGE means the buffer is too small, so it doubles from 4096 to 8192 and on; other errors,
    // such as a deleted working folder, end in "/".
    while (getcwd(Folder.data(), Folder.size()) == nullptr) {
        if (errno != ERANGE)
            return "/";
        Folder.resize(Folder.size() * 2);
    }
    // Cuts the string at getcwd's terminator, dropping the unused rest of the buffer.
    Folder.resize(Folder.find('\0'));
    return Folder;
}

bool IsAbsolutePath(std::string_view Path)
{
    return Path.starts_with('/');
}

// Any name without '/' and NUL, which no path component holds anyway.
bool NameFitsSystem(std::string_view)
{
    return true;
}
