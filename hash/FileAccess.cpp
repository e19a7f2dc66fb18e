/*
 * Decides which open files may be hashed and judges, once one has been read, whether it stayed the
 * same. The size and modification time taken at admission form a stamp, which ReachedEnd uses
 * during the reading and ReadOutcome after it. TReadOnlyFile owns its descriptor and closes it in
 * its destructor.
 */
#include "hash/FileAccess.h"

#include "hash/CryptoAPI.h"

namespace {

TFileStamp StampOf(const TFileFacts& Facts)
{
    return {Facts.Size, Facts.ModifiedSeconds, Facts.ModifiedNanoseconds};
}

} // namespace

// On false the descriptor stays open for the caller to close, and Stamp is untouched.
bool AdmitForHashing(int Descriptor, TFileStamp& Stamp)
{
    TFileFacts Status;
    if (!FactsOf(Descriptor, Status) || Status.Kind != TFileKind::Regular || !ShareForReading(Descriptor))
        return false;
    Stamp = StampOf(Status);
    return true;
}

bool UnchangedSince(int Descriptor, const TFileStamp& Stamp)
{
    TFileFacts Status;
    if (!FactsOf(Descriptor, Status))
        return false;
    const TFileStamp Now = StampOf(Status);
    return Now.Size == Stamp.Size && Now.ModifiedSeconds == Stamp.ModifiedSeconds
           && Now.ModifiedNanoseconds == Stamp.ModifiedNanoseconds;
}

// A file of 40000 bytes read 32768 at a time ends with the second read, of 7232; one of 65536
// needs a third read, of nothing.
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
    const int Descriptor = OpenForReading(FileName.c_str(), Streams ? StreamOpenFlags : HashedFileOpenFlags);
    if (Descriptor < 0)
        return;
    TFileFacts Status;
    FStream = Streams && FactsOf(Descriptor, Status) && Status.Kind == TFileKind::Stream;
    if (!FStream && !AdmitForHashing(Descriptor, FStamp)) {
        CloseFile(Descriptor);
        return;
    }
    // Set last, so that a refused file leaves -1 and the destructor does not close it again.
    FDescriptor = Descriptor;
}

TReadOnlyFile::~TReadOnlyFile()
{
    if (FDescriptor >= 0)
        CloseFile(FDescriptor);
}

bool TReadOnlyFile::Seek(int64_t Position)
{
    return SeekTo(FDescriptor, Position);
}

int64_t TReadOnlyFile::Read(void* Buffer, size_t Count)
{
    return ReadNext(FDescriptor, Buffer, Count);
}
