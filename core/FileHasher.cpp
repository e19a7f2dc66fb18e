#include "core/FileHasher.h"

#include "hash/CryptoAPI.h"
#include "hash/LaneFileHasher.h"
#include "platform/Files.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr auto KeepGoingInterval = std::chrono::milliseconds(50);
// Requests reach the workers this many at a time, so that the requesting thread takes
// their lock once for all of them.
constexpr std::size_t SendBatch = 16;
// Each worker's lanes hold this much in buffers: the workers together stay within 64 MB.
constexpr std::size_t WorkerBufferBytes = MD5MaxLanes * LaneFileBufferBytes;
constexpr unsigned MaxWorkers = 64'000'000 / WorkerBufferBytes;
// Descriptors left to the rest of the program: standard streams, the checkfile, the
// window's own.
constexpr uint64_t ReservedDescriptors = 64;

// How many of Jobs workers may run without any file being refused for want of a
// descriptor: the limit on open files is raised as far as they need where the hard
// limit allows it, and caps them where it does not.
unsigned WorkersWithinDescriptorLimit(unsigned Jobs, TLaneKind Kind)
{
    const uint64_t PerWorker = LaneFileDescriptors(Kind);
    const uint64_t Limit = OpenFilesLimit(ReservedDescriptors + Jobs * PerWorker);
    if (Limit <= ReservedDescriptors)
        return 0;
    return static_cast<unsigned>(std::min<uint64_t>(Jobs, (Limit - ReservedDescriptors) / PerWorker));
}

} // namespace

std::string MisfiledResultText(const std::string& Expected, const std::string& Hashed)
{
    return "Internal error: the result for " + (Hashed.empty() ? std::string("no file") : "\"" + Hashed + "\"")
           + " came back for \"" + Expected + "\"";
}

TFileHasher::TFileHasher(unsigned Jobs, TKeepGoing KeepGoing, TReadOrderHooks Hooks, unsigned ReadWindow)
    : FKeepGoing(std::move(KeepGoing)), FHooks(std::move(Hooks)), FReadWindow(std::max(1u, ReadWindow)),
      FLaneKind(MD5DefaultLaneKind()),
      // Per worker: every lane busy with a file and refilled from the next, and enough
      // besides that tiny files never leave a worker idle.
      FJobsPerWorker(2 * MD5LaneCount(FLaneKind) + 64)
{
    // Without room for the workers of many jobs, files are read one at a time as with one
    // job, which holds one descriptor at a time.
    const unsigned Workers = Jobs > 1 ? WorkersWithinDescriptorLimit(std::min(Jobs, MaxWorkers), FLaneKind) : 0;
    FInReadOrder = Workers == 0;
    for (unsigned I = 0; I < std::max(Workers, 1u); ++I)
        FWorkers.emplace_back(&TFileHasher::Work, this);
}

TFileHasher::~TFileHasher()
{
    {
        std::lock_guard<std::mutex> Guard(FLock);
        FStopping = true;
    }
    FCancelled = true;
    FJobAdded.notify_all();
    for (std::thread& Worker : FWorkers)
        Worker.join();
}

bool TFileHasher::WantsMore() const
{
    if (FInReadOrder)
        return Outstanding() + 1 < 2 * FReadWindow;
    return Outstanding() < FJobsPerWorker * FWorkers.size();
}

void TFileHasher::Request(std::string FileName)
{
    FUnsent.push_back(std::move(FileName));
    if (FUnsent.size() >= SendBatch)
        Send();
    ++FNextRequest;
}

void TFileHasher::Send()
{
    if (FUnsent.empty())
        return;
    {
        std::lock_guard<std::mutex> Guard(FLock);
        for (std::string& FileName : FUnsent)
            FJobs.emplace_back().FileName = std::move(FileName);
    }
    FUnsent.clear();
    FJobAdded.notify_all();
}

THashedFile TFileHasher::Collect()
{
    THashedFile Result{"", HashErrRead, ""};
    if (Outstanding() == 0)
        return Result;
    if (FCollected.empty() && !TakeFinished())
        return Result;
    ++FNextCollect;
    TJob Job = std::move(FCollected.front());
    FCollected.pop_front();
    return {std::move(Job.FileName), Job.Code, std::move(Job.Digest)};
}

bool TFileHasher::TakeFinished()
{
    // The oldest file may not have been handed to the workers yet.
    Send();
    std::unique_lock<std::mutex> Guard(FLock);
    // The one-job reader then takes the files it has, however few.
    FAwaited = true;
    if (FInReadOrder)
        FJobAdded.notify_all();
    struct TAwaitEnds {
        bool& Awaited;
        ~TAwaitEnds() { Awaited = false; }
    } AwaitEnds{FAwaited};
    // Once cancelled, the workers take no more files.
    while (!FJobDone.wait_for(Guard, KeepGoingInterval, [this] { return FJobs.front().Done; })) {
        if (FCancelled)
            return false;
        Guard.unlock();
        const bool KeepGoing = FKeepGoing();
        Guard.lock();
        if (!KeepGoing) {
            FCancelled = true;
            return false;
        }
    }
    while (!FJobs.empty() && FJobs.front().Done) {
        FCollected.push_back(std::move(FJobs.front()));
        FJobs.pop_front();
        ++FFirstTicket;
        --FFirstUnstarted;
    }
    return true;
}

uint64_t TFileHasher::BytesHashed() const
{
    return FBytesHashed.load(std::memory_order_relaxed);
}

void TFileHasher::Work()
{
    // Files in this worker's lanes: with none, it waits here for the next request rather
    // than leave the lanes, which would set them up again for each file.
    unsigned InLanes = 0;
    const TLaneNextFiles NextFiles = [this, &InLanes](TLaneFile* Files, unsigned Most) {
        std::unique_lock<std::mutex> Guard(FLock);
        // The one-job reader waits for a whole window to order, unless a result is awaited.
        const std::size_t Enough = FInReadOrder ? Most : 1;
        if (InLanes == 0)
            FJobAdded.wait(Guard, [this, Enough] {
                const std::size_t Unstarted = FJobs.size() - FFirstUnstarted;
                return FStopping || Unstarted >= Enough || (Unstarted > 0 && FAwaited);
            });
        unsigned Count = 0;
        for (; Count < Most && !FStopping && FFirstUnstarted < FJobs.size(); ++Count) {
            Files[Count].Ticket = FFirstTicket + FFirstUnstarted;
            // The job keeps its name to hand back with the result.
            Files[Count].FileName = FJobs[FFirstUnstarted++].FileName;
        }
        InLanes += Count;
        return Count;
    };
    // Jobs leave the deque only from the front, once done and collected, so a started
    // job's index is its ticket less the front's.
    const TLaneFilesDone Done = [this, &InLanes](std::vector<TLaneResult>& Results) {
        InLanes -= static_cast<unsigned>(Results.size());
        bool OldestDone = false;
        {
            std::lock_guard<std::mutex> Guard(FLock);
            for (TLaneResult& Result : Results) {
                TJob& Job = FJobs[Result.Ticket - FFirstTicket];
                Job.Code = Result.Code;
                Job.Digest = std::move(Result.Digest);
                Job.Done = true;
                OldestDone |= Result.Ticket == FFirstTicket;
            }
        }
        // Collect waits only for the oldest file; woken with the lock free, it need not
        // wait for it again.
        if (OldestDone)
            FJobDone.notify_one();
    };
    const TLaneKeepGoing KeepGoing = [this] { return !FCancelled.load(std::memory_order_relaxed); };
    const TLaneBytesRead BytesRead = [this](uint64_t Bytes) {
        FBytesHashed.fetch_add(Bytes, std::memory_order_relaxed);
    };
    if (FInReadOrder)
        HashFilesInReadOrder(FLaneKind, FReadWindow, NextFiles, Done, KeepGoing, BytesRead, FHooks);
    else
        HashFilesInLanes(FLaneKind, NextFiles, Done, KeepGoing, BytesRead);
}
