#include "FileAccess.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

TReadOnlyFile::TReadOnlyFile(const std::string& FileName)
{
    // Non-blocking, so that opening a FIFO without a writer returns at once; no
    // controlling terminal, should the name lead to one.
    const int Descriptor = open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (Descriptor < 0)
        return;
    struct stat Status;
    // Only another holder's exclusive lock refuses the file; a file system without
    // flock support must not make every file unreadable.
    if (fstat(Descriptor, &Status) != 0 || !S_ISREG(Status.st_mode)
        || (flock(Descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)) {
        close(Descriptor);
        return;
    }
    FDescriptor = Descriptor;
    FSize = static_cast<uint64_t>(Status.st_size);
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
