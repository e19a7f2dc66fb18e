/*
 * Wraps the system calls for writing a new file and renaming it over an old one, with the checks
 * on the target that come before. No state is kept between calls: descriptors go to the caller,
 * who owns them until CloseWritten. Failures come back as an errno value, as -1, or as false with
 * errno still set, so errno must be read before another call changes it.
 */
#include "platform/FileWriting.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As many as the system follows in one path.
constexpr int MostLinksFollowed = 40;

// "/a/b" gives "/a", "/x" gives "/" rather than an empty string, and "x" gives ".".
std::string FolderOf(const std::string& Path)
{
    const std::size_t Slash = Path.find_last_of('/');
    if (Slash == std::string::npos)
        return ".";
    return Slash == 0 ? "/" : Path.substr(0, Slash);
}

// In a sticky folder that everyone may write to (mode 1777, like /tmp), a link is followed only if
// it belongs to this process's effective user or to the folder's owner. A folder whose facts
// cannot be read counts as a no.
bool MayFollow(const std::string& Link, const struct stat& Status)
{
    struct stat Folder {};
    if (stat(FolderOf(Link).c_str(), &Folder) != 0)
        return false;
    const bool Shared = (Folder.st_mode & S_ISVTX) != 0 && (Folder.st_mode & S_IWOTH) != 0;
    return !Shared || Status.st_uid == geteuid() || Status.st_uid == Folder.st_uid;
}

} // namespace

// lstat reports a link as Link, whatever it leads to. On failure Kind keeps its former value.
int KindOfPath(const std::string& Path, TPathKind& Kind)
{
    struct stat Status {};
    if (lstat(Path.c_str(), &Status) != 0)
        return errno;
    if (S_ISREG(Status.st_mode))
        Kind = TPathKind::Regular;
    else if (S_ISDIR(Status.st_mode))
        Kind = TPathKind::Folder;
    else if (S_ISLNK(Status.st_mode))
        Kind = TPathKind::Link;
    else if (S_ISFIFO(Status.st_mode) || S_ISCHR(Status.st_mode))
        Kind = TPathKind::Stream;
    else
        Kind = TPathKind::Other;
    return 0;
}

// The walk ends where the next step is no link or is none a path can name (a pipe
// behind /dev/fd).
bool MayFollowLinks(const std::string& Start)
{
    std::string Path = Start;
    struct stat Status {};
    for (int Followed = 0; Followed < MostLinksFollowed; ++Followed) {
        if (lstat(Path.c_str(), &Status) != 0 || !S_ISLNK(Status.st_mode))
            return true;
        if (!MayFollow(Path, Status))
            return false;
        char Text[PATH_MAX];
        const ssize_t Size = readlink(Path.c_str(), Text, sizeof Text);
        // readlink cuts a long text silently, so a result that fills the buffer cannot be told
        // from a shortened one and is not followed.
        if (Size <= 0 || static_cast<std::size_t>(Size) == sizeof Text)
            return true;
        const std::string Next(Text, static_cast<std::size_t>(Size));
        // A relative link starts from the folder holding it: "/a/b" leading to "c" becomes "/a/c".
        // For a bare "b", npos + 1 wraps to 0, the prefix is empty and "c" remains.
        Path = Next.starts_with('/') ? Next : Path.substr(0, Path.find_last_of('/') + 1) + Next;
    }
    // A path with still more links is refused by the system itself when opened (ELOOP).
    return true;
}

std::string ResolvedPath(const std::string& Path)
{
    char* Resolved = realpath(Path.c_str(), nullptr);
    if (!Resolved)
        return "";
    std::string Result = Resolved;
    std::free(Resolved);
    return Result;
}

int ReplaceableState(const std::string& Target, bool& Exists)
{
    struct stat Old {};
    Exists = stat(Target.c_str(), &Old) == 0;
    // stat follows links, so a link leading nowhere also counts as a target that does not exist
    // yet, which is no error.
    if (!Exists)
        return errno == ENOENT ? 0 : errno;
    // Asked apart from the open below, because root may open even a file of mode 0444 for writing.
    if ((Old.st_mode & 0222) == 0)
        return EACCES;
    // Opened without truncating, and without waiting on a FIFO.
    const int Fd = open(Target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // A FIFO that nobody reads fails here with ENXIO.
    if (Fd < 0)
        return errno;
    close(Fd);
    return 0;
}

int CreateNewFile(const std::string& Path)
{
    // O_EXCL makes an existing name, even a dangling link, fail with EEXIST, so no other file is
    // ever opened here. The umask narrows 0666.
    return open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int CreateUnnamedFile(const std::string& Folder)
{
    const std::string Path = Folder.empty() ? "." : Folder;
    int Fd = open(Path.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // These three errors mean that the file system or the kernel lacks O_TMPFILE; others, such as
    // EACCES, would hit the named file too and are returned at once.
    if (Fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return Fd;
    std::string Template = Path + "/.VLOOM-records-XXXXXX";
    Fd = mkostemp(Template.data(), O_CLOEXEC);
    // Without its name the file lives only as long as its descriptor, as an O_TMPFILE file does.
    if (Fd >= 0)
        unlink(Template.c_str());
    return Fd;
}

// Owner first: a change of owner may clear mode bits. Where neither owner and group nor
// the group alone pass, the new file stays the user's own.
bool TakeOverPermissions(int Descriptor, const std::string& Target)
{
    struct stat Old {};
    if (stat(Target.c_str(), &Old) != 0)
        return errno == ENOENT;
    // Giving a file to another user takes privilege; the second try passes -1 to leave the owner
    // alone and sets just the group.
    if (fchown(Descriptor, Old.st_uid, Old.st_gid) != 0)
        static_cast<void>(fchown(Descriptor, static_cast<uid_t>(-1), Old.st_gid));
    // The mask drops set-user-ID, set-group-ID and sticky bits: 04755 becomes 0755.
    return fchmod(Descriptor, Old.st_mode & 0777) == 0;
}

int OpenStreamForWriting(const std::string& Path)
{
    // Opening a FIFO waits for its reader; a signal ends that wait with EINTR, which is not
    // retried here.
    return open(Path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

int64_t WriteSome(int Descriptor, const void* Data, size_t Count)
{
    // May write fewer than Count bytes; the caller goes on from there.
    return write(Descriptor, Data, Count);
}

bool SyncFile(int Descriptor)
{
    return fsync(Descriptor) == 0;
}

bool CloseWritten(int Descriptor)
{
    // Some file systems report a failed write only at close, hence the result.
    return close(Descriptor) == 0;
}

bool ReplaceWith(const std::string& Source, const std::string& Target)
{
    // rename swaps the name in one step, so others see either the old file or the new one. Both
    // paths must lie on one file system.
    return rename(Source.c_str(), Target.c_str()) == 0;
}

// A rename is a change to the folder, so it survives a power loss for certain only once the folder
// is synced too.
void SyncFolder(const std::string& Folder)
{
    // Some file systems cannot sync a folder.
    const int Fd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd >= 0) {
        fsync(Fd);
        close(Fd);
    }
}

void RemoveFile(const std::string& Path)
{
    unlink(Path.c_str());
}

uint64_t ProcessNumber()
{
    return static_cast<uint64_t>(getpid());
}
