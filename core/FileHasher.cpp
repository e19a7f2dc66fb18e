#include "FileHasher.h"

#include "CryptoAPI.h"

#include <chrono>

namespace {

using TClock = std::chrono::steady_clock;
constexpr auto EventInterval = std::chrono::milliseconds(50);
// Files announced per worker: enough that tiny files never leave a worker idle.
constexpr std::size_t JobsPerWorker = 64;

// Keeps the view answering while one long file is hashed on the caller's thread.
struct TResponsiveHashing {
    TOperationView& View;
    TClock::time_point LastEvents = TClock::now();

    static bool Progress(void* UserData, uint64_t, uint64_t)
    {
        auto& Self = *static_cast<TResponsiveHashing*>(UserData);
        const TClock::time_point Now = TClock::now();
        if (Now - Self.LastEvents >= EventInterval) {
            Self.LastEvents = Now;
            Self.View.ProcessEvents();
        }
        return !Self.View.AbortRequested();
    }
};

bool NotCancelled(void* UserData, uint64_t, uint64_t)
{
    return !static_cast<const std::atomic<bool>*>(UserData)->load(std::memory_order_relaxed);
}

} // namespace

TFileHasher::TFileHasher(TOperationView& TheView, unsigned JobCount) : View(TheView)
{
    if (JobCount > 1)
        for (unsigned I = 0; I < JobCount; ++I)
            Workers.emplace_back(&TFileHasher::Work, this);
}

TFileHasher::~TFileHasher()
{
    {
        std::lock_guard<std::mutex> Guard(Lock);
        Stopping = true;
    }
    Cancelled = true;
    JobAdded.notify_all();
    for (std::thread& Worker : Workers)
        Worker.join();
}

bool TFileHasher::WantsMore()
{
    std::lock_guard<std::mutex> Guard(Lock);
    return Jobs.size() < JobsPerWorker * Workers.size();
}

void TFileHasher::Expect(const std::string& FileName)
{
    if (Workers.empty())
        return;
    {
        std::lock_guard<std::mutex> Guard(Lock);
        Jobs.emplace_back().FileName = FileName;
    }
    JobAdded.notify_one();
}

int32_t TFileHasher::Hash(const std::string& FileName, std::string& Digest)
{
    std::unique_lock<std::mutex> Guard(Lock);
    if (Jobs.empty() || Jobs.front().FileName != FileName) {
        Guard.unlock();
        return HashHere(FileName, Digest);
    }
    while (!JobDone.wait_for(Guard, EventInterval, [this] { return Jobs.front().Done; })) {
        Guard.unlock();
        View.ProcessEvents();
        const bool Abort = View.AbortRequested();
        Guard.lock();
        if (Abort) {
            Cancelled = true;
            return HashErrRead;
        }
    }
    TJob Job = std::move(Jobs.front());
    Jobs.pop_front();
    --FirstUnstarted;
    Digest = std::move(Job.Digest);
    return Job.Code;
}

int32_t TFileHasher::HashHere(const std::string& FileName, std::string& Digest)
{
    TResponsiveHashing Hashing{View};
    return HashFileWithProgress(HashTypeMD5, FileName, Digest, &TResponsiveHashing::Progress, &Hashing);
}

void TFileHasher::Work()
{
    std::unique_lock<std::mutex> Guard(Lock);
    for (;;) {
        JobAdded.wait(Guard, [this] { return Stopping || FirstUnstarted < Jobs.size(); });
        if (Stopping)
            return;
        // A deque keeps references to its elements valid while others are added or the
        // front ones are taken, and a job leaves only once it is done.
        TJob& Job = Jobs[FirstUnstarted++];
        const std::string FileName = Job.FileName;
        Guard.unlock();
        std::string Digest;
        const int32_t Code = HashFileWithProgress(HashTypeMD5, FileName, Digest, NotCancelled, &Cancelled);
        Guard.lock();
        Job.Code = Code;
        Job.Digest = std::move(Digest);
        Job.Done = true;
        JobDone.notify_all();
    }
}
