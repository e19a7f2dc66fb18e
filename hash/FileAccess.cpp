#include "hash/FileAccess.h"

#include "hash/CryptoAPI.h"

#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TFileStamp StampOf(const struct stat& Status)
{
    return {static_cast<uint64_t>(Status.st_size), static_cast<int64_t>(Status.st_mtim.tv_sec),
            static_cast<int64_t>(Status.st_mtim.tv_nsec)};
}

} // namespace

bool AdmitForHashing(int Descriptor, TFileStamp& Stamp)
{
    struct stat Status;
    // Only another holder's exclusive lock refuses the file; a file system without
    // flock support must not make every file unreadable.
    if (fstat(Descriptor, &Status) != 0 || !S_ISREG(Status.st_mode)
        || (flock(Descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK))
        return false;
    Stamp = StampOf(Status);
    return true;
}

bool UnchangedSince(int Descriptor, const TFileStamp& Stamp)
{
    struct stat Status;
    if (fstat(Descriptor, &Status) != 0)
        return false;
    const TFileStamp Now = StampOf(Status);
    return Now.Size == Stamp.Size && Now.ModifiedSeconds == Stamp.ModifiedSeconds
           && Now.ModifiedNanoseconds == Stamp.ModifiedNanoseconds;
}

bool ReachedEnd(uint64_t Got, uint64_t Asked, uint64_t Position, const TFileStamp& Stamp)
{
    return Got == 0 || (Got < Asked && Stamp.Size > 0 && Position == Stamp.Size);
}

int32_t ReadOutcome(int Descriptor, const TFileStamp& Stamp, uint64_t Read)
{
    if (Read < Stamp.Size)
        return HashErrRead;
    return UnchangedSince(Descriptor, Stamp) ? HashErrNone : HashErrChanged;
}

TReadOnlyFile::TReadOnlyFile(const std::string& FileName, TAccept Accept)
{
    const bool Streams = Accept == TAccept::Streams;
    int Descriptor;
    do
        Descriptor = open(FileName.c_str(), Streams ? HashedFileOpenFlags & ~O_NONBLOCK : HashedFileOpenFlags);
    while (Descriptor < 0 && errno == EINTR);
    if (Descriptor < 0)
        return;
    struct stat Status;
    FStream = Streams && fstat(Descriptor, &Status) == 0 && (S_ISFIFO(Status.st_mode) || S_ISCHR(Status.st_mode));
    if (!FStream && !AdmitForHashing(Descriptor, FStamp)) {
        close(Descriptor);
        return;
    }
    FDescriptor = Descriptor;
}

TReadOnlyFile::~TReadOnlyFile()
{
    if (FDescriptor >= 0)
        close(FDescriptor);
}

bool TReadOnlyFile::Seek(int64_t Position)
{
    return lseek(FDescriptor, static_cast<off_t>(Position), SEEK_SET) >= 0;
}

int64_t TReadOnlyFile::Read(void* Buffer, size_t Count)
{
    ssize_t Result;
    do
        Result = read(FDescriptor, Buffer, Count);
    while (Result < 0 && errno == EINTR);
    return Result;
}
