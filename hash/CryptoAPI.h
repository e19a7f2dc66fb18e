// The hash service: one numeric hash type for MD2, MD4, MD5 and Adler-32,
// streaming over a caller-owned context and whole-file hashing.
// Every operation reports failure through its result; nothing throws.
#pragma once

#include <cstdint>
#include <string>

// Hash types.
inline constexpr int32_t HashTypeMD2 = 257;
inline constexpr int32_t HashTypeMD4 = 258;
inline constexpr int32_t HashTypeMD5 = 259;
inline constexpr int32_t HashTypeAdler32 = 262;

// Error codes; HashErrorText gives their texts.
inline constexpr int32_t HashErrNone = 0;
inline constexpr int32_t HashErrUnknownType = 1;
inline constexpr int32_t HashErrNilContext = 2;
inline constexpr int32_t HashErrInvalidContext = 3;
inline constexpr int32_t HashErrRead = 4;
inline constexpr int32_t HashErrOpen = 5;
inline constexpr int32_t HashErrTestFailed = 6;
// Code 7 stays unassigned, its text "Unknown error" as for any code not listed here.
inline constexpr int32_t HashErrChanged = 8;

// The running state of one hash, private to the service.
struct THashWorkState;

// Clear to zero before the first HashInit. WorkState is owned by the service
// from HashInit until HashFinal releases it.
struct THashContext {
    THashWorkState* WorkState;
    int32_t HashType;
};

// HashInit refuses a context that still has working state, and HashUpdate a negative
// count or null data, with HashErrInvalidContext, so nothing is lost or misread; so do
// HashUpdate and HashFinal when HashType no longer names the hash HashInit started.
int32_t HashInit(THashContext* Context, int32_t HashType);
int32_t HashUpdate(THashContext* Context, const void* Data, int32_t Count);
int32_t HashFinal(THashContext* Context, std::string& Digest);

// Low 32 bits of the file's size, or -1 when the file cannot be opened.
int32_t HashFileSize(const std::string& FileName);
// Feeds bytes [Start, End) of the file into the context; End - Start is taken as unsigned.
// False also when the context is not live, since nothing could be fed.
bool HashFilePart(THashContext* Context, const std::string& FileName, int32_t Start, int32_t End);
int32_t HashFile(int32_t HashType, const std::string& FileName, std::string& Digest);

void HashErrorText(int32_t Code, std::string& Text);

// Called while a file is hashed, at most once per 64 KiB read; returning false
// stops the hashing, which then reports HashErrRead.
typedef bool (*THashProgress)(void* UserData, uint64_t BytesDone, uint64_t BytesTotal);

// HashFile with a progress callback (none when Progress is null). Both read a file to
// its end, whatever size it claims and however large: one that ends before the size it
// had when opened gives HashErrRead, one whose size or modification time changed while
// it was read HashErrChanged.
int32_t HashFileWithProgress(int32_t HashType, const std::string& FileName, std::string& Digest, THashProgress Progress,
                             void* UserData);
// HashFileWithProgress that also reads a FIFO or a character device to its end, for a
// name given on purpose (a command line's <(...) or /dev/stdin). Opening a FIFO waits
// for a writer.
int32_t HashFileOrStreamWithProgress(int32_t HashType, const std::string& FileName, std::string& Digest,
                                     THashProgress Progress, void* UserData);
