/*
 * Offers hashing as a stream over a caller's context and as whole-file calls built on the same
 * steps. A context goes through HashInit, any number of HashUpdate calls and HashFinal, which
 * frees the working state and leaves the context ready for another HashInit. The file functions
 * open the file, let FeedFile pass its blocks to HashUpdate, and turn failures into result codes.
 * HashFilePart feeds a context that the caller has started and will finish.
 */
#include "hash/CryptoAPI.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "hash/FileAccess.h"
#include "hash/HashWorkState.h"

namespace {

// HashFilePart reads its range in page-sized blocks of 4096 bytes. Whole files go in
// larger ones: at 4096 bytes the system calls alone cost a fifth of MD5's time.
constexpr size_t PartBlockSize = 4096;
constexpr size_t WholeFileBlockSize = 32 * 1024;
constexpr uint64_t ProgressInterval = 64 * 1024;

bool IsKnownHashType(int32_t HashType)
{
    return HashType == HashTypeMD2 || HashType == HashTypeMD4 || HashType == HashTypeMD5 || HashType == HashTypeAdler32;
}

// Clearing the pointer is what lets HashInit accept the context again and keeps a second release
// harmless.
void ReleaseWorkState(THashContext& Context)
{
    delete Context.WorkState;
    Context.WorkState = nullptr;
}

// Feeds the file into the live Context from Start, its current position, until it ends
// or Limit bytes went in; Fed counts them. False when a read fails or Progress asks to
// stop.
template <size_t BlockSize>
bool FeedFile(THashContext* Context, TReadOnlyFile& File, uint64_t Start, uint64_t Limit, THashProgress Progress,
              void* UserData, uint64_t& Fed)
{
    uint8_t Buffer[BlockSize];
    uint64_t NextReport = ProgressInterval;
    Fed = 0;
    while (Fed < Limit) {
        // Never asks for more than the limit leaves: a limit of 5000 with blocks of 4096 asks for
        // 4096 bytes and then 904.
        const auto Asked = static_cast<size_t>(std::min<uint64_t>(BlockSize, Limit - Fed));
        const int64_t Got = File.Read(Buffer, Asked);
        if (Got < 0)
            return false;
        const auto Bytes = static_cast<uint64_t>(Got);
        HashUpdate(Context, Buffer, static_cast<int32_t>(Bytes));
        Fed += Bytes;
        // The end is judged by the position in the file, not by the bytes fed, since a part may
        // begin beyond the first byte.
        if (ReachedEnd(Bytes, Asked, Start + Fed, File.Stamp()))
            return true;
        if (Progress != nullptr && Fed >= NextReport) {
            // A file can grow while it is read; taking the larger number keeps the total from
            // falling below the bytes done.
            if (!Progress(UserData, Fed, std::max(Fed, File.Size())))
                return false;
            NextReport = Fed + ProgressInterval;
        }
    }
    // The limit was reached. A limit of 0 also ends here, with nothing read.
    return true;
}

int32_t HashOpenedFile(int32_t HashType, TReadOnlyFile& File, std::string& Digest, THashProgress Progress,
                       void* UserData)
{
    if (!File.IsOpen())
        return HashErrOpen;
    // Must start zeroed, because HashInit refuses a context whose WorkState is not null.
    THashContext Context{};
    const int32_t Code = HashInit(&Context, HashType);
    if (Code != HashErrNone)
        return Code;
    uint64_t Fed = 0;
    // Stands unless feeding succeeds, so a stop asked for by Progress is reported just like a
    // failed read.
    int32_t ReadCode = HashErrRead;
    // UINT64_MAX means no limit. A stream skips the comparison with the stamp and counts as
    // complete once it ends.
    if (FeedFile<WholeFileBlockSize>(&Context, File, 0, UINT64_MAX, Progress, UserData, Fed))
        ReadCode = File.IsStream() ? HashErrNone : ReadOutcome(File.Descriptor(), File.Stamp(), Fed);
    // HashFinal would free the working state, but this path never gets there, so it is released
    // here. Digest stays untouched.
    if (ReadCode != HashErrNone) {
        ReleaseWorkState(Context);
        return ReadCode;
    }
    return HashFinal(&Context, Digest);
}

} // namespace

int32_t HashInit(THashContext* Context, int32_t HashType)
{
    if (Context == nullptr)
        return HashErrNilContext;
    // Starting over a live context would lose its working state.
    if (Context->WorkState != nullptr)
        return HashErrInvalidContext;
    // Stored before the type is checked, so after a refused type the context still names it and
    // HashFinal answers HashErrUnknownType.
    Context->HashType = HashType;
    std::optional<THashWorkState> State = StartHash(HashType);
    if (!State)
        return HashErrUnknownType;
    Context->WorkState = new THashWorkState(*State);
    return HashErrNone;
}

int32_t HashUpdate(THashContext* Context, const void* Data, int32_t Count)
{
    if (Context == nullptr)
        return HashErrNilContext;
    // The caller can write to HashType, so it is compared with the type the state was started
    // with.
    if (Context->WorkState == nullptr || HashTypeOf(*Context->WorkState) != Context->HashType)
        return HashErrInvalidContext;
    // A negative count, or bytes promised behind a null pointer, cannot be absorbed.
    if (Count < 0 || (Count > 0 && Data == nullptr))
        return HashErrInvalidContext;
    UpdateHash(*Context->WorkState, Data, static_cast<size_t>(Count));
    return HashErrNone;
}

int32_t HashFinal(THashContext* Context, std::string& Digest)
{
    if (Context == nullptr)
        return HashErrNilContext;
    // Tested before the state, so a zeroed context that was never started gives
    // HashErrUnknownType, not HashErrInvalidContext.
    if (!IsKnownHashType(Context->HashType))
        return HashErrUnknownType;
    if (Context->WorkState == nullptr || HashTypeOf(*Context->WorkState) != Context->HashType)
        return HashErrInvalidContext;
    FinishHash(*Context->WorkState, Digest);
    ReleaseWorkState(*Context);
    return HashErrNone;
}

int32_t HashFileSize(const std::string& FileName)
{
    TReadOnlyFile File(FileName);
    if (!File.IsOpen())
        return -1;
    // Sizes of 2 GiB and more do not fit the signed result: 3 GiB comes back as -1073741824.
    return static_cast<int32_t>(static_cast<uint32_t>(File.Size()));
}

bool HashFilePart(THashContext* Context, const std::string& FileName, int32_t Start, int32_t End)
{
    // Without a live context nothing could be fed, so success would be a lie.
    if (Context == nullptr || Context->WorkState == nullptr)
        return false;
    TReadOnlyFile File(FileName);
    if (!File.IsOpen() || !File.Seek(Start))
        return false;
    // The unsigned difference allows ranges beyond 2 GiB: Start 0 with End -1 asks for 4294967295
    // bytes.
    const uint32_t Wanted = static_cast<uint32_t>(End) - static_cast<uint32_t>(Start);
    uint64_t Fed = 0;
    // FeedFile also succeeds when the file ends early, so the count must be compared. After a
    // false result, bytes already fed remain in the context.
    return FeedFile<PartBlockSize>(Context, File, static_cast<uint64_t>(Start), Wanted, nullptr, nullptr, Fed)
           && Fed == Wanted;
}

int32_t HashFileWithProgress(int32_t HashType, const std::string& FileName, std::string& Digest, THashProgress Progress,
                             void* UserData)
{
    // One open serves both the size and the contents, so the size is the full 64-bit one.
    TReadOnlyFile File(FileName);
    return HashOpenedFile(HashType, File, Digest, Progress, UserData);
}

int32_t HashFileOrStreamWithProgress(int32_t HashType, const std::string& FileName, std::string& Digest,
                                     THashProgress Progress, void* UserData)
{
    // Differs from HashFileWithProgress only in how the file is opened; HashOpenedFile then asks
    // the file whether it is a stream.
    TReadOnlyFile File(FileName, TReadOnlyFile::TAccept::Streams);
    return HashOpenedFile(HashType, File, Digest, Progress, UserData);
}

int32_t HashFile(int32_t HashType, const std::string& FileName, std::string& Digest)
{
    return HashFileWithProgress(HashType, FileName, Digest, nullptr, nullptr);
}

void HashErrorText(int32_t Code, std::string& Text)
{
    switch (Code) {
    case HashErrNone:
        Text = "No error";
        break;
    case HashErrUnknownType:
        Text = "Unknown hash type";
        break;
    case HashErrNilContext:
        Text = "Hash context is null";
        break;
    case HashErrInvalidContext:
        Text = "Invalid hash context";
        break;
    case HashErrRead:
        Text = "Could not read file";
        break;
    case HashErrOpen:
        Text = "Could not open file";
        break;
    case HashErrTestFailed:
        Text = "Hash test failed";
        break;
    case HashErrChanged:
        Text = "File changed while being read";
        break;
    // Any code without a case gets a text too, so Text is replaced on every call.
    default:
        Text = "Unknown error";
        break;
    }
}
