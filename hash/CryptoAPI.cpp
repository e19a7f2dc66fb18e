#include "CryptoAPI.h"

#include <cstddef>
#include <optional>

#include "FileAccess.h"
#include "HashWorkState.h"

namespace {

// HashFilePart reads its range in page-sized blocks of 4096 bytes. Whole files go in
// larger ones: at 4096 bytes the system calls alone cost a fifth of MD5's time.
constexpr size_t PartBlockSize = 4096;
constexpr size_t WholeFileBlockSize = 32 * 1024;
constexpr uint64_t ProgressInterval = 64 * 1024;

bool IsKnownHashType(int32_t HashType)
{
    return HashType == HashTypeMD2 || HashType == HashTypeMD4 || HashType == HashTypeMD5
        || HashType == HashTypeAdler32;
}

void ReleaseWorkState(THashContext& Context)
{
    delete Context.WorkState;
    Context.WorkState = nullptr;
}

// Feeds Wanted bytes from the file's current position into the live Context. False
// when the file ends first, a read fails or Progress asks to stop.
template <size_t BlockSize>
bool FeedFile(THashContext* Context, TReadOnlyFile& File, uint64_t Wanted, THashProgress Progress,
              void* UserData)
{
    uint8_t Buffer[BlockSize];
    uint64_t Done = 0;
    uint64_t NextReport = ProgressInterval;
    for (;;) {
        const int64_t Got = File.Read(Buffer, sizeof Buffer);
        if (Got < 0)
            return false;
        if (Got == 0)
            return Done == Wanted;
        const auto Bytes = static_cast<uint64_t>(Got);
        // A file that grew since it was measured is hashed over its measured size only.
        if (Done + Bytes >= Wanted) {
            HashUpdate(Context, Buffer, static_cast<int32_t>(Wanted - Done));
            return true;
        }
        HashUpdate(Context, Buffer, static_cast<int32_t>(Bytes));
        Done += Bytes;
        if (Progress != nullptr && Done >= NextReport) {
            if (!Progress(UserData, Done, Wanted))
                return false;
            NextReport = Done + ProgressInterval;
        }
    }
}

} // namespace

int32_t HashInit(THashContext* Context, int32_t HashType)
{
    if (Context == nullptr)
        return HashErrNilContext;
    // Starting over a live context would lose its working state.
    if (Context->WorkState != nullptr)
        return HashErrInvalidContext;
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
    const uint32_t Wanted = static_cast<uint32_t>(End) - static_cast<uint32_t>(Start);
    return FeedFile<PartBlockSize>(Context, File, Wanted, nullptr, nullptr);
}

int32_t HashFileWithProgress(int32_t HashType, const std::string& FileName, std::string& Digest,
                             THashProgress Progress, void* UserData)
{
    // One open serves both the size and the contents, so the size is the full 64-bit one.
    TReadOnlyFile File(FileName);
    if (!File.IsOpen())
        return HashErrOpen;
    THashContext Context{};
    const int32_t Code = HashInit(&Context, HashType);
    if (Code != HashErrNone)
        return Code;
    if (!FeedFile<WholeFileBlockSize>(&Context, File, File.Size(), Progress, UserData)) {
        ReleaseWorkState(Context);
        return HashErrRead;
    }
    return HashFinal(&Context, Digest);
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
    default:
        Text = "Unknown error";
        break;
    }
}
