/*
 * Opens, reads and describes files for the layer's readers. The open and the reads repeat a call
 * that a signal interrupted, so callers see only real failures, as -1 with errno set. Facts about
 * a file, whether asked by descriptor or by path, go through FactsFrom, which the folder listing
 * shares, so that they compare equal field by field.
 */
#include "platform/Files.h"

#include "platform/linux/StatFacts.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <new>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// O_NONBLOCK keeps the open of a FIFO without a writer from hanging, and O_NOCTTY keeps a terminal
// from becoming the controlling one.
const int HashedFileOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
// Streams are read blocking, so that a read waits for data instead of failing with EAGAIN.
const int StreamOpenFlags = HashedFileOpenFlags & ~O_NONBLOCK;

namespace {

TFileKind KindOf(mode_t Mode)
{
    if (S_ISREG(Mode))
        return TFileKind::Regular;
    if (S_ISDIR(Mode))
        return TFileKind::Folder;
    if (S_ISFIFO(Mode) || S_ISCHR(Mode))
        return TFileKind::Stream;
    return TFileKind::Other;
}

} // namespace

// The last field is true when nobody has a write bit: 0444 gives true, 0644 false.
TFileFacts FactsFrom(const struct stat& Status)
{
    return {KindOf(Status.st_mode),
            static_cast<uint64_t>(Status.st_size),
            static_cast<int64_t>(Status.st_mtim.tv_sec),
            static_cast<int64_t>(Status.st_mtim.tv_nsec),
            static_cast<uint64_t>(Status.st_dev),
            static_cast<uint64_t>(Status.st_ino),
            (Status.st_mode & 0222) == 0};
}

int OpenForReading(const char* FileName, int Flags)
{
    int Descriptor;
    do
        Descriptor = open(FileName, Flags);
    while (Descriptor < 0 && errno == EINTR);
    return Descriptor;
}

void CloseFile(int Descriptor)
{
    close(Descriptor);
}

int64_t ReadNext(int Descriptor, void* Buffer, size_t Count)
{
    ssize_t Result;
    do
        Result = read(Descriptor, Buffer, Count);
    while (Result < 0 && errno == EINTR);
    return Result;
}

// pread leaves the descriptor's position alone, so reads at several offsets do not disturb each
// other or ReadNext. The result may be shorter than Count, and is 0 at the end.
int64_t ReadAtOffset(int Descriptor, void* Buffer, size_t Count, uint64_t Offset)
{
    ssize_t Result;
    do
        Result = pread(Descriptor, Buffer, Count, static_cast<off_t>(Offset));
    while (Result < 0 && errno == EINTR);
    return Result;
}

bool SeekTo(int Descriptor, int64_t Position)
{
    return lseek(Descriptor, static_cast<off_t>(Position), SEEK_SET) >= 0;
}

bool FactsOf(int Descriptor, TFileFacts& Facts)
{
    struct stat Status;
    if (fstat(Descriptor, &Status) != 0)
        return false;
    Facts = FactsFrom(Status);
    return true;
}

// stat follows links, so the facts are those of the file led to. On failure Facts stays as it was.
bool FactsOfPath(const std::string& Path, TFileFacts& Facts)
{
    struct stat Status;
    if (stat(Path.c_str(), &Status) != 0)
        return false;
    Facts = FactsFrom(Status);
    return true;
}

bool ShareForReading(int Descriptor)
{
    // Only another holder's exclusive lock refuses the file; a file system without
    // flock support must not make every file unreadable.
    return flock(Descriptor, LOCK_SH | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

// Raises the soft limit towards Needed, never lowers it, and returns what holds afterwards, or 0
// if it cannot be read. With a soft limit of 1024, a hard one of 4096 and 8192 needed, the result
// is 4096.
uint64_t OpenFilesLimit(uint64_t Needed)
{
    rlimit Limit{};
    if (getrlimit(RLIMIT_NOFILE, &Limit) != 0)
        return 0;
    if (Limit.rlim_cur < Needed) {
        const rlimit Raised{std::min<rlim_t>(Needed, Limit.rlim_max), Limit.rlim_max};
        if (setrlimit(RLIMIT_NOFILE, &Raised) == 0)
            Limit = Raised;
    }
    return Limit.rlim_cur;
}

// Gives the physical byte offset of the file's first extent, a key by which files can be ordered
// as they lie on the device.
std::optional<uint64_t> FirstDataPlace(const std::string& FileName)
{
    const int Descriptor = OpenForReading(FileName.c_str(), HashedFileOpenFlags);
    if (Descriptor < 0)
        return std::nullopt;
    // The map and room for the one extent asked for, which the kernel writes after it.
    alignas(fiemap) unsigned char Request[sizeof(fiemap) + sizeof(fiemap_extent)] = {};
    auto* Map = new (Request) fiemap{};
    // The range covers the whole file, so a hole at its start is passed over and the first real
    // extent is reported.
    Map->fm_length = FIEMAP_MAX_OFFSET;
    Map->fm_extent_count = 1;
    struct stat Status {};
    const bool Asked =
        fstat(Descriptor, &Status) == 0 && S_ISREG(Status.st_mode) && ioctl(Descriptor, FS_IOC_FIEMAP, Map) == 0;
    close(Descriptor);
    // An empty file has no extent, and one whose blocks are not allocated yet has an unknown
    // place; neither yields an offset.
    if (!Asked || Map->fm_mapped_extents == 0 || (Map->fm_extents[0].fe_flags & FIEMAP_EXTENT_UNKNOWN) != 0)
        return std::nullopt;
    return Map->fm_extents[0].fe_physical;
}
