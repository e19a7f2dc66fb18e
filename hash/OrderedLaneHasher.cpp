#include "hash/OrderedLaneHasher.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <vector>

#include "hash/CryptoAPI.h"
#include "hash/FileAccess.h"

namespace {

// Room after the staged bytes for the padding of the last file (at most 72 bytes).
constexpr std::size_t PaddingRoom = 128;
// As in HashFilesInLanes: with one or two lanes busy, the scalar transform is faster.
constexpr int FewestLanesForVectors = 3;

// Whole blocks of one file staged for hashing; a file's last piece ends with its padding.
struct TPiece {
    unsigned File; // index in the batch
    std::size_t Offset;
    uint64_t Blocks;
    bool Last;
};

struct TLane {
    bool Busy = false;
    unsigned File = 0;
    const uint8_t* Next = nullptr;
    uint64_t Blocks = 0;
    bool LastPiece = false; // Blocks end the file
};

class TOrderedHasher {
public:
    TOrderedHasher(TLaneKind Kind, const TLaneFilesDone& Done, const TLaneKeepGoing& KeepGoing,
                   const TLaneBytesRead& BytesRead, const TReadOrderHooks& Hooks)
        : FKind(MD5SupportedLaneKind(Kind)), FDone(Done), FKeepGoing(KeepGoing), FBytesRead(BytesRead), FHooks(Hooks),
          FLanes(MD5LaneCount(FKind)), FStaging(OrderedStagingBytes + PaddingRoom)
    {
    }

    // False when KeepGoing said stop; every file of the batch has its result either way.
    bool HashBatch(std::span<const TLaneFile> Files)
    {
        FFiles = Files;
        FFinished.assign(Files.size(), false);
        std::vector<std::string> Names;
        Names.reserve(Files.size());
        for (const TLaneFile& File : Files)
            Names.push_back(File.FileName);
        bool Going = true;
        for (const unsigned File : ReadOrder(Names, FHooks.Place)) {
            Going = FKeepGoing() && ReadFile(File);
            if (!Going)
                break;
        }
        Going = Going && Flush();
        if (!Going)
            Abandon();
        HandOverResults();
        return Going;
    }

private:
    // Stages the whole file, hashing what is staged whenever the buffer is full. False
    // when KeepGoing said stop.
    bool ReadFile(unsigned File)
    {
        const std::string& FileName = FFiles[File].FileName;
        if (FHooks.Reading)
            FHooks.Reading(FileName);
        const int Descriptor = OpenForReading(FileName.c_str(), HashedFileOpenFlags);
        TFileStamp Stamp;
        if (Descriptor < 0 || !AdmitForHashing(Descriptor, Stamp)) {
            if (Descriptor >= 0)
                CloseFile(Descriptor);
            Finish(File, HashErrOpen, {});
            return true;
        }
        // A file that would not fit beside those staged starts on an empty buffer.
        if (FFill > 0 && FFill + Stamp.Size > OrderedStagingBytes && !Flush()) {
            CloseFile(Descriptor);
            return false;
        }
        std::size_t Start = FFill;
        uint64_t Read = 0;
        int32_t Code = HashErrNone;
        for (;;) {
            // The padding of the last file may have run into the room kept for it.
            if (FFill >= OrderedStagingBytes) {
                const std::size_t Carry = (FFill - Start) % 64;
                FPieces.push_back({File, Start, (FFill - Start) / 64, false});
                if (!Flush()) {
                    CloseFile(Descriptor);
                    return false;
                }
                std::memmove(FStaging.data(), FStaging.data() + FFill - Carry, Carry);
                Start = 0;
                FFill = Carry;
            }
            const std::size_t Asked = OrderedStagingBytes - FFill;
            const int64_t Got = ReadAtOffset(Descriptor, FStaging.data() + FFill, Asked, Read);
            if (Got < 0) {
                Code = HashErrRead;
                break;
            }
            const auto Bytes = static_cast<uint64_t>(Got);
            FFill += static_cast<std::size_t>(Got);
            Read += Bytes;
            if (FBytesRead)
                FBytesRead(Bytes);
            if (ReachedEnd(Bytes, Asked, Read, Stamp)) {
                Code = ReadOutcome(Descriptor, Stamp, Read);
                break;
            }
            if (!FKeepGoing()) {
                CloseFile(Descriptor);
                return false;
            }
        }
        CloseFile(Descriptor);
        if (Code != HashErrNone) {
            // Pieces hashed before the failure leave the lane they held.
            for (TLane& Lane : FLanes) {
                if (Lane.Busy && Lane.File == File)
                    Lane = {};
            }
            FFill = Start;
            Finish(File, Code, {});
            return true;
        }
        FFill += MD5AppendPadding(FStaging.data() + FFill, Read);
        FPieces.push_back({File, Start, (FFill - Start) / 64, true});
        return true;
    }

    // Hashes every staged piece in the lanes, each in the lane its file had or a free
    // one; the file still being read keeps its lane for its next piece. False when
    // KeepGoing said stop.
    bool Flush()
    {
        std::size_t NextPiece = 0;
        for (;;) {
            NextPiece = StartPieces(NextPiece);
            uint32_t Mask = 0;
            uint64_t Blocks = UINT64_MAX;
            const uint8_t* Data[MD5MaxLanes] = {};
            for (unsigned Index = 0; Index < FLanes.size(); ++Index) {
                if (FLanes[Index].Blocks == 0)
                    continue;
                Mask |= 1u << Index;
                Blocks = std::min(Blocks, FLanes[Index].Blocks);
                Data[Index] = FLanes[Index].Next;
            }
            if (Mask == 0)
                break;
            if (!FKeepGoing())
                return false;
            const TLaneKind Kind = std::popcount(Mask) < FewestLanesForVectors ? TLaneKind::Scalar : FKind;
            MD5LanesCompress(Kind, FState, Data, Blocks, Mask);
            for (unsigned Index = 0; Index < FLanes.size(); ++Index) {
                TLane& Lane = FLanes[Index];
                if ((Mask >> Index & 1) == 0)
                    continue;
                Lane.Next += 64 * Blocks;
                Lane.Blocks -= Blocks;
                if (Lane.Blocks == 0 && Lane.Busy && Lane.LastPiece) {
                    std::string Digest;
                    MD5LaneDigest(FState, Index, Digest);
                    Lane.Busy = false;
                    Finish(Lane.File, HashErrNone, std::move(Digest));
                }
            }
        }
        FPieces.clear();
        FFill = 0;
        HandOverResults();
        return true;
    }

    // Gives pieces, from First on in staging order, to lanes until no lane is free for
    // the next one; returns the first piece not given.
    std::size_t StartPieces(std::size_t First)
    {
        for (; First < FPieces.size(); ++First) {
            const TPiece& Piece = FPieces[First];
            auto Lane = std::find_if(FLanes.begin(), FLanes.end(),
                                     [&Piece](const TLane& Held) { return Held.Busy && Held.File == Piece.File; });
            if (Lane == FLanes.end()) {
                Lane = std::find_if(FLanes.begin(), FLanes.end(), [](const TLane& Held) { return !Held.Busy; });
                if (Lane == FLanes.end())
                    return First;
                const auto Index = static_cast<unsigned>(Lane - FLanes.begin());
                MD5LaneInit(FState, Index);
                *Lane = {true, Piece.File, nullptr, 0, false};
            } else if (Lane->Blocks > 0) {
                return First;
            }
            Lane->Next = FStaging.data() + Piece.Offset;
            Lane->Blocks = Piece.Blocks;
            Lane->LastPiece = Piece.Last;
        }
        return First;
    }

    void Finish(unsigned File, int32_t Code, std::string&& Digest)
    {
        FFinished[File] = true;
        FResults.push_back({FFiles[File].Ticket, Code, std::move(Digest)});
    }

    void Abandon()
    {
        for (TLane& Lane : FLanes)
            Lane = {};
        FPieces.clear();
        FFill = 0;
        for (unsigned File = 0; File < FFinished.size(); ++File) {
            if (!FFinished[File])
                Finish(File, HashErrRead, {});
        }
    }

    void HandOverResults()
    {
        if (FResults.empty())
            return;
        FDone(FResults);
        FResults.clear();
    }

    const TLaneKind FKind;
    const TLaneFilesDone& FDone;
    const TLaneKeepGoing& FKeepGoing;
    const TLaneBytesRead& FBytesRead;
    const TReadOrderHooks& FHooks;
    std::vector<TLane> FLanes;
    std::vector<uint8_t> FStaging;
    std::size_t FFill = 0;
    std::vector<TPiece> FPieces;       // staged, in the order read
    std::span<const TLaneFile> FFiles; // the batch
    std::vector<bool> FFinished;
    std::vector<TLaneResult> FResults; // not yet handed over
    TMD5Lanes FState{};
};

} // namespace

void HashFilesInReadOrder(TLaneKind Kind, unsigned Window, const TLaneNextFiles& NextFiles, const TLaneFilesDone& Done,
                          const TLaneKeepGoing& KeepGoing, const TLaneBytesRead& BytesRead,
                          const TReadOrderHooks& Hooks)
{
    TOrderedHasher Hasher(Kind, Done, KeepGoing, BytesRead, Hooks);
    std::vector<TLaneFile> Files(std::max(1u, Window));
    for (;;) {
        const unsigned Count = NextFiles(Files.data(), static_cast<unsigned>(Files.size()));
        if (Count == 0)
            return;
        if (!Hasher.HashBatch({Files.data(), Count}))
            return;
    }
}
