#include "core/ListDestination.h"

#include "core/CheckfileFormat.h"
#include "core/ChosenFolder.h"
#include "core/FileErrorText.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::size_t WriteFlushSize = 64 * 1024;
// As many as the system follows in one path.
constexpr int MostLinksFollowed = 40;

bool Refuse(std::string& Description, std::string Text)
{
    Description = std::move(Text);
    return false;
}

// 0 when an existing Target may be replaced, else the error that keeps it; the test
// opens it without truncating. Exists tells whether there is one to replace.
int ProtectionOf(const std::string& Target, struct stat& Old, bool& Exists)
{
    Exists = stat(Target.c_str(), &Old) == 0;
    if (!Exists)
        return errno == ENOENT ? 0 : errno;
    if ((Old.st_mode & 0222) == 0)
        return EACCES;
    int Fd = open(Target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (Fd < 0)
        return errno;
    close(Fd);
    return 0;
}

std::string FolderOf(const std::string& Path)
{
    const std::string Folder = CheckfileFolder(Path);
    return Folder.empty() ? "." : NormalisedFolder(Folder);
}

// The rule by which the system may protect links (fs.protected_symlinks), kept whether
// it does or not: a link in a sticky folder that everyone may write, such as /tmp, is
// followed only when it belongs to the user or to the folder's owner, so that nobody
// can plant one there that leads another user's list over a file of theirs.
bool MayFollow(const std::string& Link, const struct stat& Status)
{
    struct stat Folder {};
    if (stat(FolderOf(Link).c_str(), &Folder) != 0)
        return false;
    const bool Shared = (Folder.st_mode & S_ISVTX) != 0 && (Folder.st_mode & S_IWOTH) != 0;
    return !Shared || Status.st_uid == geteuid() || Status.st_uid == Folder.st_uid;
}

// Every link on the way from Path, which is one, by that rule; the walk ends where the
// next step is no link or is none a path can name (a pipe behind /dev/fd).
bool MayFollowChain(std::string Path)
{
    struct stat Status {};
    for (int Followed = 0; Followed < MostLinksFollowed; ++Followed) {
        if (lstat(Path.c_str(), &Status) != 0 || !S_ISLNK(Status.st_mode))
            return true;
        if (!MayFollow(Path, Status))
            return false;
        char Text[PATH_MAX];
        const ssize_t Size = readlink(Path.c_str(), Text, sizeof Text);
        if (Size <= 0 || static_cast<std::size_t>(Size) == sizeof Text)
            return true;
        const std::string Next(Text, static_cast<std::size_t>(Size));
        Path = Next.starts_with('/') ? Next : CheckfileFolder(Path) + Next;
    }
    return true;
}

} // namespace

bool FindDestination(const std::string& Path, bool FollowsLinks, TDestination& Destination, std::string& Description)
{
    struct stat Status {};
    if (lstat(Path.c_str(), &Status) != 0) {
        if (errno != ENOENT)
            return Refuse(Description, SystemErrorText(errno));
        Destination = {TDestinationKind::File, Path};
        return true;
    }
    if (S_ISREG(Status.st_mode)) {
        Destination = {TDestinationKind::File, Path};
        return true;
    }
    const bool Link = S_ISLNK(Status.st_mode);
    if (FollowsLinks && Link) {
        if (!MayFollowChain(Path))
            return Refuse(Description, SystemErrorText(EACCES));
        // The system resolves the links, those of /dev/fd and /proc that name pipes too.
        if (stat(Path.c_str(), &Status) != 0)
            return Refuse(Description, errno == ENOENT ? "Symbolic link to a missing file" : SystemErrorText(errno));
    }
    if (S_ISDIR(Status.st_mode))
        return Refuse(Description, SystemErrorText(EISDIR));
    if (!FollowsLinks)
        return Refuse(Description, "Not a regular file");
    if (S_ISFIFO(Status.st_mode) || S_ISCHR(Status.st_mode)) {
        Destination = {TDestinationKind::Stream, Path};
        return true;
    }
    if (!S_ISREG(Status.st_mode))
        return Refuse(Description, "Not a regular file, FIFO or character device");
    char* Resolved = realpath(Path.c_str(), nullptr);
    if (!Resolved)
        return Refuse(Description, SystemErrorText(errno));
    Destination = {TDestinationKind::File, Resolved};
    std::free(Resolved);
    return true;
}

TReplacementFile::TReplacementFile(std::string Target) : FTarget(std::move(Target)), FFolder(FolderOf(FTarget)) {}

TReplacementFile::~TReplacementFile()
{
    if (FFd >= 0)
        close(FFd);
    if (!FTemporaryPath.empty())
        unlink(FTemporaryPath.c_str());
}

bool TReplacementFile::Create()
{
    struct stat Old {};
    bool Exists = false;
    if (const int Protection = ProtectionOf(FTarget, Old, Exists); Protection != 0) {
        errno = Protection;
        return false;
    }
    // A hidden name keeps it out of any walk of the same folder meanwhile.
    for (int Attempt = 0; Attempt < 100 && FFd < 0; ++Attempt) {
        const std::string Name =
            std::string(".") + CheckFileName + "." + std::to_string(getpid()) + "-" + std::to_string(Attempt);
        std::string Candidate = PathInFolder(FFolder, Name);
        FFd = open(Candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (FFd >= 0)
            FTemporaryPath = std::move(Candidate);
        else if (errno != EEXIST)
            return false;
    }
    if (FFd < 0) {
        errno = EEXIST;
        return false;
    }
    return !Exists || TakeOver(Old);
}

// Owner first: a change of owner may clear mode bits. Where neither owner and group nor
// the group alone pass, the new file stays the user's own.
bool TReplacementFile::TakeOver(const struct stat& Old)
{
    if (fchown(FFd, Old.st_uid, Old.st_gid) != 0)
        static_cast<void>(fchown(FFd, static_cast<uid_t>(-1), Old.st_gid));
    return fchmod(FFd, Old.st_mode & 0777) == 0;
}

bool TReplacementFile::Write(const std::string& Data)
{
    FPending += Data;
    return FPending.size() < WriteFlushSize || Flush();
}

bool TReplacementFile::Flush()
{
    const bool Written = WriteWhole(FFd, FPending);
    FPending.clear();
    return Written;
}

bool TReplacementFile::Commit()
{
    if (!Flush() || fsync(FFd) != 0)
        return false;
    const int Closing = FFd;
    FFd = -1;
    if (close(Closing) != 0)
        return false;
    if (rename(FTemporaryPath.c_str(), FTarget.c_str()) != 0)
        return false;
    FTemporaryPath.clear();
    // Makes the rename itself durable; some file systems cannot sync a folder, and the
    // new file is complete either way.
    const int FolderFd = open(FFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FolderFd >= 0) {
        fsync(FolderFd);
        close(FolderFd);
    }
    return true;
}

bool WriteWhole(int Fd, const std::string& Data)
{
    const char* Next = Data.data();
    std::size_t Left = Data.size();
    while (Left > 0) {
        const ssize_t Written = write(Fd, Next, Left);
        if (Written <= 0) {
            if (Written == 0)
                errno = EIO;
            return false;
        }
        Next += Written;
        Left -= static_cast<std::size_t>(Written);
    }
    return true;
}
