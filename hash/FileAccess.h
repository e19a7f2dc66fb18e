// Read-only access to a regular file for hashing. Opening never blocks, refuses
// anything that is not a regular file (directory, FIFO, socket, device) and takes a
// shared advisory lock, so a file that another process holds under an exclusive
// lock counts as not openable. The file is closed when the object goes away.
#pragma once

#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <string>

// How a file to be hashed is opened: non-blocking, so that opening a FIFO without a
// writer returns at once; no controlling terminal, should the name lead to one.
inline constexpr int HashedFileOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// Whether Descriptor, opened with HashedFileOpenFlags, may be hashed: a regular file
// that holds its shared lock now. Size is then its size.
bool AdmitForHashing(int Descriptor, uint64_t& Size);

class TReadOnlyFile {
public:
    explicit TReadOnlyFile(const std::string& FileName);
    ~TReadOnlyFile();
    TReadOnlyFile(const TReadOnlyFile&) = delete;
    TReadOnlyFile& operator=(const TReadOnlyFile&) = delete;

    // False when the file could not be opened for hashing.
    bool IsOpen() const { return FDescriptor >= 0; }
    // The size when the file was opened.
    uint64_t Size() const { return FSize; }
    // The open descriptor, for reads at given offsets; -1 when not open.
    int Descriptor() const { return FDescriptor; }
    // False for a negative position, as for any position the system refuses.
    bool Seek(int64_t Position);
    // Bytes read, 0 at the end of the file, -1 on failure.
    int64_t Read(void* Buffer, size_t Count);

private:
    int FDescriptor = -1;
    uint64_t FSize = 0;
};
