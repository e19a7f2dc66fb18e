// Files as hash/ and core/ ask the system about them: opening, reading, what a file is,
// and where its data lies. One implementation per system (linux/, windows/); nothing
// above this layer includes a system header. Descriptors are small integers on both:
// on Windows, C run-time descriptors over the handles opened here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

enum class TFileKind { Regular, Folder, Stream, Other };

// What a file is now. A stream is a FIFO or a character device (a pipe or a console on
// Windows); Device and Inode together name the file on this system (volume serial number
// and file index on Windows).
struct TFileFacts {
    TFileKind Kind = TFileKind::Other;
    uint64_t Size = 0;
    int64_t ModifiedSeconds = 0;
    int64_t ModifiedNanoseconds = 0;
    uint64_t Device = 0;
    uint64_t Inode = 0;
    // No one may write it: no write permission bit, or Windows' read-only attribute.
    bool ReadOnly = false;
};

// How a file to be hashed is opened: without blocking (a FIFO without a writer answers at
// once), never as a controlling terminal; on Windows sharing reads but denying writes.
extern const int HashedFileOpenFlags;
// The same, for streams read to their end: reads wait for their bytes.
extern const int StreamOpenFlags;

// A new descriptor for reading FileName with Flags, -1 when it cannot be opened.
int OpenForReading(const char* FileName, int Flags);
void CloseFile(int Descriptor);
// Bytes read from the current position, 0 at the end, -1 on failure.
int64_t ReadNext(int Descriptor, void* Buffer, size_t Count);
// Bytes read at Offset, 0 at the end, -1 on failure.
int64_t ReadAtOffset(int Descriptor, void* Buffer, size_t Count, uint64_t Offset);
// False for a negative position, as for any position the system refuses.
bool SeekTo(int Descriptor, int64_t Position);
bool FactsOf(int Descriptor, TFileFacts& Facts);
// Of the file Path names, links followed.
bool FactsOfPath(const std::string& Path, TFileFacts& Facts);
// Takes a shared hold on a file opened for reading: false only when another holder
// keeps it to itself. On Windows the sharing mode of the open already decided.
bool ShareForReading(int Descriptor);
// The number of descriptors this process may hold open, raised first toward Needed as far
// as the system allows; 0 when it cannot be told.
uint64_t OpenFilesLimit(uint64_t Needed);
// The byte offset on its device of the first data of FileName, where the system tells
// (Linux's FIEMAP); nullopt otherwise.
std::optional<uint64_t> FirstDataPlace(const std::string& FileName);
