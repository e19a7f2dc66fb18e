#include "hash/LaneFileHasher.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <vector>

#include "hash/CryptoAPI.h"
#include "hash/FileAccess.h"
#include "platform/LaneReads.h"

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
    TFileStamp Stamp;              // the file when opened
    uint64_t Read = 0;             // bytes of it read so far
    uint8_t* Buffer = nullptr;     // LaneBufferSize bytes
    const uint8_t* Next = nullptr; // the next block to compress
    uint64_t Blocks = 0;           // whole blocks from Next
    size_t Carry = 0;              // bytes of an incomplete block after them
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

// Takes in the Got bytes the lane's read brought and, once the file has ended, pads the
// message and closes the file. The file's code: HashErrNone while it is read and once it
// was read whole, another when the read failed or the file ended short or changed.
int32_t Absorb(TLane& Lane, int64_t Got, TLaneReader& Reader)
{
    if (Got < 0)
        return HashErrRead;
    const auto Bytes = static_cast<uint64_t>(Got);
    Lane.Read += Bytes;
    size_t Have = Lane.Carry + static_cast<size_t>(Bytes);
    if (ReachedEnd(Bytes, ReadSize, Lane.Read, Lane.Stamp)) {
        const int32_t Code = ReadOutcome(Lane.Descriptor, Lane.Stamp, Lane.Read);
        if (Code != HashErrNone)
            return Code;
        Have += MD5AppendPadding(Lane.Buffer + CarryRoom - Lane.Carry + Have, Lane.Read);
        Reader.Close(Lane.Descriptor);
        Lane.Descriptor = -1;
    }
    Lane.Blocks = Have / 64;
    Lane.Carry = Have % 64;
    return HashErrNone;
}

// A file opened and admitted for hashing, waiting for a free lane.
struct TOpenedFile {
    uint64_t Ticket;
    int Descriptor;
    TFileStamp Stamp;
};

class TLaneScheduler {
public:
    TLaneScheduler(TLaneKind Kind, const TLaneNextFiles& NextFiles, const TLaneFilesDone& Done,
                   const TLaneKeepGoing& KeepGoing, const TLaneBytesRead& BytesRead)
        : FKind(MD5SupportedLaneKind(Kind)), FNextFiles(NextFiles), FDone(Done), FKeepGoing(KeepGoing),
          FBytesRead(BytesRead), FLanes(MD5LaneCount(FKind)), FMemory(FLanes.size() * LaneBufferSize),
          FReader(MD5LaneCount(FKind), true), FPulled(FLanes.size()), FOpens(FLanes.size()), FReads(FLanes.size()),
          FReadLanes(FLanes.size())
    {
        for (size_t Lane = 0; Lane < FLanes.size(); ++Lane)
            FLanes[Lane].Buffer = FMemory.data() + Lane * LaneBufferSize;
    }

    void Run()
    {
        for (;;) {
            HandOverResults();
            if (!FKeepGoing())
                return Abandon();
            if (WantsExchange()) {
                FStarved = false;
                if (!Prepare())
                    return Abandon();
            }
            uint32_t Mask = 0;
            uint64_t Blocks = UINT64_MAX;
            const uint8_t* Data[MD5MaxLanes] = {};
            for (unsigned Index = 0; Index < FLanes.size(); ++Index) {
                const TLane& Lane = FLanes[Index];
                if (Lane.Blocks == 0)
                    continue;
                Mask |= 1u << Index;
                Blocks = std::min(Blocks, Lane.Blocks);
                Data[Index] = Lane.Next;
            }
            // Only a pull that gave nothing while no lane was busy ends the run. Files that
            // ended without a block to hash (unopenable, empty) may have been all that the
            // last pull gave: once they are reported, the caller may have more.
            if (Mask == 0 && FResults.empty())
                return;
            if (Mask == 0)
                continue;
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
    // Lanes run out of blocks one by one, each file at its own time: serving them all in
    // one batch of I/O once a quarter of them wait, while the others go on, saves a batch
    // for nearly every file.
    bool WantsExchange() const
    {
        unsigned Ready = 0;
        unsigned Waiting = 0;
        for (const TLane& Lane : FLanes) {
            if (Lane.Blocks > 0)
                ++Ready;
            else if (Lane.Busy || !FStarved || !FOpened.empty())
                ++Waiting;
        }
        return Ready == 0 || Waiting >= std::max<std::size_t>(1, FLanes.size() / 4);
    }

    // Gives every busy lane blocks to compress, and every idle lane a file while files
    // are left. One batch of I/O reads the next block of each lane that needs one and
    // opens the files to come, up to a lane's worth, so that a lane freed later finds its
    // file open; on a cold tree the opens then overlap the reads. False when KeepGoing
    // says stop.
    bool Prepare()
    {
        for (;;) {
            StartOpenedFiles();
            const unsigned Reads = PlanReads();
            const bool AnyBusy = std::any_of(FLanes.begin(), FLanes.end(), [](const TLane& Lane) { return Lane.Busy; });
            if (Reads == 0 && (AnyBusy || FStarved))
                return true;
            const unsigned Opens = PullFiles();
            if (Reads == 0 && Opens == 0)
                return true;
            FReader.ReadAndOpen(FReads.data(), Reads, FOpens.data(), Opens, HashedFileOpenFlags, FKeepGoing);
            TakeReads(Reads);
            TakeOpens(Opens);
            if (!FKeepGoing())
                return false;
        }
    }

    void StartOpenedFiles()
    {
        for (unsigned Index = 0; Index < FLanes.size() && !FOpened.empty(); ++Index) {
            if (!FLanes[Index].Busy) {
                Start(Index, FOpened.front());
                FOpened.pop_front();
            }
        }
    }

    // The reads of the lanes that have no whole block left, into FReads.
    unsigned PlanReads()
    {
        unsigned Count = 0;
        for (unsigned Index = 0; Index < FLanes.size(); ++Index) {
            TLane& Lane = FLanes[Index];
            if (Lane.Busy && Lane.Blocks == 0) {
                FReads[Count] = NextRead(Lane);
                FReadLanes[Count++] = Index;
            }
        }
        return Count;
    }

    // Pulls files to open, into FPulled and FOpens, until a lane's worth wait opened. The
    // results so far go first: a caller may wait for them before it has more files.
    unsigned PullFiles()
    {
        if (FStarved || FOpened.size() >= FLanes.size())
            return 0;
        HandOverResults();
        const unsigned Wanted = static_cast<unsigned>(FLanes.size() - FOpened.size());
        const unsigned Count = FNextFiles(FPulled.data(), Wanted);
        FStarved = Count < Wanted;
        for (unsigned I = 0; I < Count; ++I)
            FOpens[I] = {FPulled[I].FileName.c_str(), -1};
        return Count;
    }

    void TakeReads(unsigned Count)
    {
        uint64_t Bytes = 0;
        for (unsigned I = 0; I < Count; ++I) {
            TLane& Lane = FLanes[FReadLanes[I]];
            const uint64_t ReadBefore = Lane.Read;
            const int32_t Code = Absorb(Lane, FReads[I].Got, FReader);
            if (Code != HashErrNone)
                Finish(Lane, Code, {});
            Bytes += Lane.Read - ReadBefore;
        }
        if (FBytesRead && Count > 0)
            FBytesRead(Bytes);
    }

    // Files that cannot be hashed are reported at once.
    void TakeOpens(unsigned Count)
    {
        for (unsigned I = 0; I < Count; ++I) {
            const int Descriptor = FOpens[I].Descriptor;
            TFileStamp Stamp;
            if (Descriptor >= 0 && AdmitForHashing(Descriptor, Stamp)) {
                FOpened.push_back({FPulled[I].Ticket, Descriptor, Stamp});
                continue;
            }
            if (Descriptor >= 0)
                FReader.Close(Descriptor);
            FResults.push_back({FPulled[I].Ticket, HashErrOpen, {}});
        }
    }

    void Start(unsigned Index, const TOpenedFile& File)
    {
        TLane& Lane = FLanes[Index];
        Lane.Busy = true;
        Lane.Ticket = File.Ticket;
        Lane.Stamp = File.Stamp;
        Lane.Read = 0;
        Lane.Descriptor = File.Descriptor;
        Lane.Next = Lane.Buffer + CarryRoom;
        Lane.Blocks = 0;
        Lane.Carry = 0;
        MD5LaneInit(FState, Index);
    }

    void Finish(TLane& Lane, int32_t Code, std::string&& Digest)
    {
        Lane.Busy = false;
        if (Lane.Descriptor >= 0)
            FReader.Close(Lane.Descriptor);
        Lane.Descriptor = -1;
        FResults.push_back({Lane.Ticket, Code, std::move(Digest)});
    }

    void HandOverResults()
    {
        if (FResults.empty())
            return;
        FDone(FResults);
        FResults.clear();
    }

    void Abandon()
    {
        for (TLane& Lane : FLanes) {
            if (Lane.Busy)
                Finish(Lane, HashErrRead, {});
        }
        for (const TOpenedFile& File : FOpened) {
            FReader.Close(File.Descriptor);
            FResults.push_back({File.Ticket, HashErrRead, {}});
        }
        FOpened.clear();
        HandOverResults();
    }

    const TLaneKind FKind;
    const TLaneNextFiles& FNextFiles;
    const TLaneFilesDone& FDone;
    const TLaneKeepGoing& FKeepGoing;
    const TLaneBytesRead& FBytesRead;
    std::vector<TLane> FLanes;
    std::vector<uint8_t> FMemory;
    TLaneReader FReader;
    std::vector<TLaneFile> FPulled; // the files of a batch of opens
    std::vector<TLaneOpen> FOpens;
    std::vector<TLaneRead> FReads;
    std::vector<unsigned> FReadLanes;  // the lane of each read in FReads
    std::deque<TOpenedFile> FOpened;   // in the order pulled
    std::vector<TLaneResult> FResults; // not yet handed over
    TMD5Lanes FState{};
    // NextFile had no file this round: idle lanes wait for the next one.
    bool FStarved = false;
};

} // namespace

unsigned LaneFileDescriptors(TLaneKind Kind)
{
    // A batch's closes go into the ring before its opens, yet a lane's worth more leaves
    // room for closes that the kernel finishes late.
    return 4 * MD5LaneCount(MD5SupportedLaneKind(Kind));
}

void HashFilesInLanes(TLaneKind Kind, const TLaneNextFiles& NextFiles, const TLaneFilesDone& Done,
                      const TLaneKeepGoing& KeepGoing, const TLaneBytesRead& BytesRead)
{
    TLaneScheduler(Kind, NextFiles, Done, KeepGoing, BytesRead).Run();
}
