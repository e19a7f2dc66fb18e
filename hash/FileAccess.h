// Read-only access to a regular file for hashing. Opening never blocks, refuses
// anything that is not a regular file (directory, FIFO, socket, device) and takes a
// shared advisory lock, so a file that another process holds under an exclusive
// lock counts as not openable. Only when streams are asked for are a FIFO and a
// character device taken too, opened so that reads wait for their bytes. The file is
// closed when the object goes away.
#pragma once

#include "platform/Files.h"

#include <cstddef>
#include <cstdint>
#include <string>

// What a file looked like when it was admitted: the same size and modification time at
// the end of its reading show that it did not change meanwhile.
struct TFileStamp {
    uint64_t Size = 0;
    int64_t ModifiedSeconds = 0;
    int64_t ModifiedNanoseconds = 0;
};

// Whether Descriptor, opened with HashedFileOpenFlags, may be hashed: a regular file
// that holds its shared lock now. Stamp then describes it.
bool AdmitForHashing(int Descriptor, TFileStamp& Stamp);
// False when the file behind Descriptor no longer matches Stamp, or cannot be asked.
bool UnchangedSince(int Descriptor, const TFileStamp& Stamp);

// Whether a read that brought Got of Asked bytes and left the reading at Position ended
// the file measured as Stamp. Only a read of nothing is sure to; a short read that lands
// exactly on a size the system gave counts too, sparing a read per file, while a file
// said to be empty (as those of /proc are) is read until it yields nothing.
bool ReachedEnd(uint64_t Got, uint64_t Asked, uint64_t Position, const TFileStamp& Stamp);

// The code of a file read to its end after Read bytes: HashErrRead when it ended before
// the size it was admitted with, HashErrChanged when its size or modification time
// changed while it was read, else HashErrNone.
int32_t ReadOutcome(int Descriptor, const TFileStamp& Stamp, uint64_t Read);

class TReadOnlyFile {
public:
    enum class TAccept { RegularFiles, Streams };
    explicit TReadOnlyFile(const std::string& FileName, TAccept Accept = TAccept::RegularFiles);
    ~TReadOnlyFile();
    TReadOnlyFile(const TReadOnlyFile&) = delete;
    TReadOnlyFile& operator=(const TReadOnlyFile&) = delete;

    // False when the file could not be opened for hashing.
    bool IsOpen() const { return FDescriptor >= 0; }
    // A FIFO or a device, read to its end with no size known nor changes told.
    bool IsStream() const { return FStream; }
    // The size when the file was opened.
    uint64_t Size() const { return FStamp.Size; }
    // The size and modification time when the file was opened.
    const TFileStamp& Stamp() const { return FStamp; }
    // The open descriptor, for reads at given offsets; -1 when not open.
    int Descriptor() const { return FDescriptor; }
    // False for a negative position, as for any position the system refuses.
    bool Seek(int64_t Position);
    // Bytes read, 0 at the end of the file, -1 on failure.
    int64_t Read(void* Buffer, size_t Count);

private:
    int FDescriptor = -1;
    TFileStamp FStamp;
    bool FStream = false;
};
