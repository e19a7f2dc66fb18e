#include "LaneFileHasher.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "CryptoAPI.h"
#include "FileAccess.h"
#include "LaneReads.h"

namespace {

constexpr size_t ReadSize = 32 * 1024;
// An incomplete block carried over from the last read goes just before the read bytes,
// and the padding (at most 72 bytes) just after the last ones.
constexpr size_t CarryRoom = 64;
constexpr size_t LaneBufferSize = CarryRoom + ReadSize + 128;
static_assert(LaneBufferSize == LaneFileBufferBytes);
// A vector round costs the same however few lanes are busy: with one or two, the scalar
// transform lane by lane is faster (bench/hash, MD5Lanes/*/1 against single-stream).
constexpr int FewestLanesForVectors = 3;

struct TLane {
    int Descriptor = -1; // open while bytes remain to be read
    bool Busy = false;
    uint64_t Ticket = 0;
    uint64_t Size = 0;           // the size when opened: what is hashed
    uint64_t Read = 0;           // bytes of it read so far
    uint8_t* Buffer = nullptr;   // LaneBufferSize bytes
    const uint8_t* Next = nullptr; // the next block to compress
    uint64_t Blocks = 0;         // whole blocks from Next
    size_t Carry = 0;            // bytes of an incomplete block after them
};

// Moves the lane's carried bytes just before its read area and describes the read of
// its next block of the file there.
TLaneRead NextRead(TLane& Lane)
{
    uint8_t* Start = Lane.Buffer + CarryRoom - Lane.Carry;
    std::memmove(Start, Lane.Next, Lane.Carry);
    Lane.Next = Start;
    return {Lane.Descriptor, Lane.Buffer + CarryRoom, ReadSize, Lane.Read, -1};
}

// Takes in the Got bytes the lane's read brought and, once the file's size is reached,
// pads the message and closes the file. False when the read failed or the file ended short.
bool Absorb(TLane& Lane, int64_t Got, TLaneReader& Reader)
{
    if (Got < 0 || (Got == 0 && Lane.Read != Lane.Size))
        return false;
    // A file that grew since it was opened is hashed over its size then.
    const uint64_t Bytes = std::min(static_cast<uint64_t>(Got), Lane.Size - Lane.Read);
    Lane.Read += Bytes;
    size_t Have = Lane.Carry + static_cast<size_t>(Bytes);
    if (Got == 0 || Lane.Read == Lane.Size) {
        Have += MD5AppendPadding(Lane.Buffer + CarryRoom - Lane.Carry + Have, Lane.Size);
        Reader.Close(Lane.Descriptor);
        Lane.Descriptor = -1;
    }
    Lane.Blocks = Have / 64;
    Lane.Carry = Have % 64;
    return true;
}

struct TPulledFile {
    TLaneFile File;
    unsigned Lane = 0;
};

class TLaneScheduler {
public:
    TLaneScheduler(TLaneKind Kind, const TLaneNextFile& NextFile, const TLaneFileDone& Done,
                   const TLaneKeepGoing& KeepGoing, const TLaneBytesRead& BytesRead)
        : FKind(MD5SupportedLaneKind(Kind)), FNextFile(NextFile), FDone(Done), FKeepGoing(KeepGoing),
          FBytesRead(BytesRead),
          FLanes(MD5LaneCount(FKind)), FMemory(FLanes.size() * LaneBufferSize),
          FReader(MD5LaneCount(FKind), true), FPulled(FLanes.size()), FOpens(FLanes.size()),
          FReads(FLanes.size()), FReadLanes(FLanes.size())
    {
        for (size_t Lane = 0; Lane < FLanes.size(); ++Lane)
            FLanes[Lane].Buffer = FMemory.data() + Lane * LaneBufferSize;
    }

    void Run()
    {
        for (;;) {
            if (!FKeepGoing())
                return Abandon();
            FStarved = false;
            if (!PrepareAll())
                return Abandon();
            uint32_t Mask = 0;
            uint64_t Blocks = UINT64_MAX;
            const uint8_t* Data[MD5MaxLanes] = {};
            for (unsigned Index = 0; Index < FLanes.size(); ++Index) {
                const TLane& Lane = FLanes[Index];
                if (!Lane.Busy)
                    continue;
                Mask |= 1u << Index;
                Blocks = std::min(Blocks, Lane.Blocks);
                Data[Index] = Lane.Next;
            }
            if (Mask == 0)
                return;
            const TLaneKind Kind = std::popcount(Mask) < FewestLanesForVectors ? TLaneKind::Scalar : FKind;
            MD5LanesCompress(Kind, FState, Data, Blocks, Mask);
            for (unsigned Index = 0; Index < FLanes.size(); ++Index) {
                TLane& Lane = FLanes[Index];
                if ((Mask >> Index & 1) == 0)
                    continue;
                Lane.Next += 64 * Blocks;
                Lane.Blocks -= Blocks;
                if (Lane.Blocks == 0 && Lane.Descriptor < 0) {
                    std::string Digest;
                    MD5LaneDigest(FState, Index, Digest);
                    Finish(Lane, HashErrNone, std::move(Digest));
                }
            }
        }
    }

private:
    // Gives every lane blocks to compress: more of its file, or the next file that can be
    // opened and read; a lane stays idle when no file is left. The reads of all lanes are
    // made together. False when KeepGoing says stop.
    bool PrepareAll()
    {
        for (;;) {
            if (!FillIdleLanes())
                return false;
            unsigned Count = 0;
            for (unsigned Index = 0; Index < FLanes.size(); ++Index) {
                TLane& Lane = FLanes[Index];
                if (Lane.Busy && Lane.Blocks == 0) {
                    FReads[Count] = NextRead(Lane);
                    FReadLanes[Count++] = Index;
                }
            }
            if (Count == 0)
                return true;
            FReader.ReadAll(FReads.data(), Count);
            uint64_t Bytes = 0;
            for (unsigned I = 0; I < Count; ++I) {
                TLane& Lane = FLanes[FReadLanes[I]];
                const uint64_t ReadBefore = Lane.Read;
                if (!Absorb(Lane, FReads[I].Got, FReader))
                    Finish(Lane, HashErrRead, {});
                Bytes += Lane.Read - ReadBefore;
            }
            if (FBytesRead)
                FBytesRead(Bytes);
        }
    }

    // Pulls a file for every idle lane and opens them together; a file that cannot be
    // opened is reported at once and its lane pulls again. False when KeepGoing says stop.
    bool FillIdleLanes()
    {
        for (;;) {
            unsigned Count = 0;
            for (unsigned Index = 0; Index < FLanes.size() && !FStarved; ++Index) {
                if (FLanes[Index].Busy)
                    continue;
                TPulledFile& Pulled = FPulled[Count];
                if (!FNextFile(Pulled.File)) {
                    FStarved = true;
                    break;
                }
                Pulled.Lane = Index;
                FOpens[Count++] = {Pulled.File.FileName.c_str(), -1};
            }
            if (Count == 0)
                return true;
            FReader.OpenAll(FOpens.data(), Count, HashedFileOpenFlags);
            bool AllStarted = true;
            for (unsigned I = 0; I < Count; ++I)
                AllStarted &= Start(FPulled[I], FOpens[I].Descriptor);
            if (AllStarted)
                return true;
            if (!FKeepGoing())
                return false;
        }
    }

    // Puts an opened file into its lane; false, once reported, when it cannot be hashed.
    bool Start(const TPulledFile& Pulled, int Descriptor)
    {
        uint64_t Size = 0;
        if (Descriptor >= 0 && !AdmitForHashing(Descriptor, Size)) {
            FReader.Close(Descriptor);
            Descriptor = -1;
        }
        if (Descriptor < 0) {
            FDone(Pulled.File.Ticket, HashErrOpen, {});
            return false;
        }
        TLane& Lane = FLanes[Pulled.Lane];
        Lane.Busy = true;
        Lane.Ticket = Pulled.File.Ticket;
        Lane.Size = Size;
        Lane.Read = 0;
        Lane.Descriptor = Descriptor;
        Lane.Next = Lane.Buffer + CarryRoom;
        Lane.Blocks = 0;
        Lane.Carry = 0;
        MD5LaneInit(FState, Pulled.Lane);
        return true;
    }

    void Finish(TLane& Lane, int32_t Code, std::string&& Digest)
    {
        Lane.Busy = false;
        if (Lane.Descriptor >= 0)
            FReader.Close(Lane.Descriptor);
        Lane.Descriptor = -1;
        FDone(Lane.Ticket, Code, std::move(Digest));
    }

    void Abandon()
    {
        for (TLane& Lane : FLanes) {
            if (Lane.Busy)
                Finish(Lane, HashErrRead, {});
        }
    }

    const TLaneKind FKind;
    const TLaneNextFile& FNextFile;
    const TLaneFileDone& FDone;
    const TLaneKeepGoing& FKeepGoing;
    const TLaneBytesRead& FBytesRead;
    std::vector<TLane> FLanes;
    std::vector<uint8_t> FMemory;
    TLaneReader FReader;
    std::vector<TPulledFile> FPulled; // the files of a batch of opens, and their lanes
    std::vector<TLaneOpen> FOpens;
    std::vector<TLaneRead> FReads;
    std::vector<unsigned> FReadLanes; // the lane of each read in FReads
    TMD5Lanes FState{};
    // NextFile had no file this round: idle lanes wait for the next one.
    bool FStarved = false;
};

} // namespace

void HashFilesInLanes(TLaneKind Kind, const TLaneNextFile& NextFile, const TLaneFileDone& Done,
                      const TLaneKeepGoing& KeepGoing, const TLaneBytesRead& BytesRead)
{
    TLaneScheduler(Kind, NextFile, Done, KeepGoing, BytesRead).Run();
}
