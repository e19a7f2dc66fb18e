#include "FileHasher.h"

#include "CryptoAPI.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using TClock = std::chrono::steady_clock;
constexpr auto KeepGoingInterval = std::chrono::milliseconds(50);
// Files requested per worker: enough that tiny files never leave a worker idle.
constexpr std::size_t JobsPerWorker = 64;

// Asks KeepGoing at most once an interval while one long file is hashed.
struct TThrottledKeepGoing {
    const TFileHasher::TKeepGoing& KeepGoing;
    TClock::time_point LastAsked = TClock::now();

    static bool Progress(void* UserData, uint64_t, uint64_t)
    {
        auto& Self = *static_cast<TThrottledKeepGoing*>(UserData);
        const TClock::time_point Now = TClock::now();
        if (Now - Self.LastAsked < KeepGoingInterval)
            return true;
        Self.LastAsked = Now;
        return Self.KeepGoing();
    }
};

bool NotCancelled(void* UserData, uint64_t, uint64_t)
{
    return !static_cast<const std::atomic<bool>*>(UserData)->load(std::memory_order_relaxed);
}

// Results handed to the wrong file would corrupt a checkfile: stop rather than go on.
void RequireInOrder(bool InOrder)
{
    if (InOrder)
        return;
    std::fputs("TFileHasher: results collected out of request order\n", stderr);
    std::abort();
}

} // namespace

TFileHasher::TFileHasher(unsigned Jobs, TKeepGoing KeepGoing) : FKeepGoing(std::move(KeepGoing))
{
    if (Jobs > 1)
        for (unsigned I = 0; I < Jobs; ++I)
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

bool TFileHasher::WantsMore()
{
    std::lock_guard<std::mutex> Guard(FLock);
    return FJobs.size() < JobsPerWorker * FWorkers.size();
}

TFileHasher::TTicket TFileHasher::Request(std::string FileName)
{
    TTicket Ticket;
    {
        std::lock_guard<std::mutex> Guard(FLock);
        Ticket = FFirstTicket + FJobs.size();
        FJobs.emplace_back().FileName = std::move(FileName);
    }
    FJobAdded.notify_one();
    return Ticket;
}

int32_t TFileHasher::Collect(TTicket Ticket, std::string& Digest)
{
    std::unique_lock<std::mutex> Guard(FLock);
    RequireInOrder(!FJobs.empty() && Ticket == FFirstTicket);
    if (FWorkers.empty()) {
        const std::string FileName = std::move(FJobs.front().FileName);
        FJobs.pop_front();
        ++FFirstTicket;
        Guard.unlock();
        return HashHere(FileName, Digest);
    }
    while (!FJobDone.wait_for(Guard, KeepGoingInterval, [this] { return FJobs.front().Done; })) {
        Guard.unlock();
        const bool KeepGoing = FKeepGoing();
        Guard.lock();
        if (!KeepGoing) {
            FCancelled = true;
            return HashErrRead;
        }
    }
    TJob Job = std::move(FJobs.front());
    FJobs.pop_front();
    ++FFirstTicket;
    --FFirstUnstarted;
    Digest = std::move(Job.Digest);
    return Job.Code;
}

int32_t TFileHasher::HashHere(const std::string& FileName, std::string& Digest)
{
    TThrottledKeepGoing Throttled{FKeepGoing};
    return HashFileWithProgress(HashTypeMD5, FileName, Digest, &TThrottledKeepGoing::Progress, &Throttled);
}

void TFileHasher::Work()
{
    std::unique_lock<std::mutex> Guard(FLock);
    for (;;) {
        FJobAdded.wait(Guard, [this] { return FStopping || FFirstUnstarted < FJobs.size(); });
        if (FStopping)
            return;
        // A deque keeps references to its elements valid while others are added or the
        // front ones are taken, and a job leaves only once it is done.
        TJob& Job = FJobs[FFirstUnstarted++];
        const std::string FileName = Job.FileName;
        Guard.unlock();
        std::string Digest;
        const int32_t Code = HashFileWithProgress(HashTypeMD5, FileName, Digest, NotCancelled, &FCancelled);
        Guard.lock();
        Job.Code = Code;
        Job.Digest = std::move(Digest);
        Job.Done = true;
        FJobDone.notify_all();
    }
}
