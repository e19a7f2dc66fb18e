#include "FileAccess.h"

#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

bool AdmitForHashing(int Descriptor, uint64_t& Size)
{
    struct stat Status;
    // Only another holder's exclusive lock refuses the file; a file system without
    // flock support must not make every file unreadable.
    if (fstat(Descriptor, &Status) != 0 || !S_ISREG(Status.st_mode)
        || (flock(Descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK))
        return false;
    Size = static_cast<uint64_t>(Status.st_size);
    return true;
}

TReadOnlyFile::TReadOnlyFile(const std::string& FileName)
{
    const int Descriptor = open(FileName.c_str(), HashedFileOpenFlags);
    if (Descriptor < 0)
        return;
    if (!AdmitForHashing(Descriptor, FSize)) {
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
