#include "platform/LaneReads.h"

#include "platform/Files.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Enough reads in flight to keep a disk's queue busy, few enough to start cheaply.
constexpr unsigned MostReaders = 4;

} // namespace

// Windows has no ring: a batch is shared out among a few threads of its own, each taking
// the next operation until none is left or the batch is told to stop.
struct TLaneReader::TRing {};

TLaneReader::TLaneReader(unsigned, bool) {}

void TLaneReader::LeaveRing() {}

void TLaneReader::ReadAndOpen(TLaneRead* Reads, unsigned ReadCount, TLaneOpen* Opens, unsigned OpenCount, int Flags,
                              const std::function<bool()>& KeepGoing)
{
    const unsigned Total = ReadCount + OpenCount;
    std::atomic<unsigned> Next{0};
    std::atomic<bool> Going{true};
    std::mutex Lock;
    std::condition_variable AllDone;
    unsigned Finished = 0;
    const auto Work = [&] {
        for (unsigned Index; (Index = Next++) < Total;) {
            if (Index < ReadCount) {
                TLaneRead& Read = Reads[Index];
                Read.Got = Going ? ReadAtOffset(Read.Descriptor, Read.Buffer, Read.Count, Read.Offset) : -1;
            } else {
                TLaneOpen& Open = Opens[Index - ReadCount];
                Open.Descriptor = Going ? OpenForReading(Open.FileName, Flags) : -1;
            }
        }
        const std::lock_guard Guard(Lock);
        ++Finished;
        AllDone.notify_one();
    };
    const unsigned Readers = std::min(Total, MostReaders);
    std::vector<std::thread> Pool;
    for (unsigned Reader = 0; Reader < Readers; ++Reader)
        Pool.emplace_back(Work);
    {
        std::unique_lock Guard(Lock);
        while (!AllDone.wait_for(Guard, std::chrono::milliseconds(LaneWaitSliceMilliseconds),
                                 [&] { return Finished == Readers; }))
            if (Going && !KeepGoing())
                Going = false;
    }
    for (std::thread& Reader : Pool)
        Reader.join();
}

TLaneReader::~TLaneReader()
{
    for (const int Descriptor : FToClose)
        CloseFile(Descriptor);
}

void TLaneReader::Close(int Descriptor)
{
    CloseFile(Descriptor);
}
