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

// Windows has no ring: a batch is shared out among the calling thread and a few reader
// threads, started with the reader and kept for its life (a thread's start costs more
// than a small read), each taking the next operation until none is left or the batch is
// told to stop.
struct TLaneReader::TRing {
    std::mutex Lock;
    std::condition_variable BatchPosted;
    std::condition_variable ReaderDone;
    std::vector<std::thread> Readers;
    bool Quit = false;
    uint64_t Batch = 0;   // batches posted so far
    unsigned Tickets = 0; // readers the current batch still wants
    unsigned Enlisted = 0;
    unsigned Finished = 0;
    // The current batch, set under Lock before Batch counts it.
    TLaneRead* Reads = nullptr;
    unsigned ReadCount = 0;
    TLaneOpen* Opens = nullptr;
    unsigned OpenCount = 0;
    int Flags = 0;
    std::atomic<unsigned> Next{0};
    std::atomic<bool> Going{true};

    void Serve()
    {
        uint64_t Served = 0;
        for (;;) {
            {
                std::unique_lock Guard(Lock);
                BatchPosted.wait(Guard, [&] { return Quit || (Batch != Served && Tickets > 0); });
                if (Quit)
                    return;
                Served = Batch;
                --Tickets;
            }
            Work();
            {
                const std::lock_guard Guard(Lock);
                ++Finished;
            }
            ReaderDone.notify_one();
        }
    }

    void Work()
    {
        for (unsigned Index; (Index = Next++) < ReadCount + OpenCount;) {
            if (Index < ReadCount) {
                TLaneRead& Read = Reads[Index];
                Read.Got = Going ? ReadAtOffset(Read.Descriptor, Read.Buffer, Read.Count, Read.Offset) : -1;
            } else {
                TLaneOpen& Open = Opens[Index - ReadCount];
                Open.Descriptor = Going ? OpenForReading(Open.FileName, Flags) : -1;
            }
        }
    }
};

TLaneReader::TLaneReader(unsigned MaxBatch, bool) : FRing(new TRing)
{
    const unsigned Readers = std::clamp(2 * MaxBatch, 1u, MostReaders);
    for (unsigned Reader = 0; Reader < Readers; ++Reader)
        FRing->Readers.emplace_back(&TRing::Serve, FRing);
}

void TLaneReader::LeaveRing()
{
    {
        const std::lock_guard Guard(FRing->Lock);
        FRing->Quit = true;
    }
    FRing->BatchPosted.notify_all();
    for (std::thread& Reader : FRing->Readers)
        Reader.join();
    delete FRing;
    FRing = nullptr;
}

void TLaneReader::ReadAndOpen(TLaneRead* Reads, unsigned ReadCount, TLaneOpen* Opens, unsigned OpenCount, int Flags,
                              const std::function<bool()>& KeepGoing)
{
    TRing& Ring = *FRing;
    std::unique_lock Guard(Ring.Lock);
    Ring.Reads = Reads;
    Ring.ReadCount = ReadCount;
    Ring.Opens = Opens;
    Ring.OpenCount = OpenCount;
    Ring.Flags = Flags;
    Ring.Next = 0;
    Ring.Going = true;
    // The calling thread takes its share too: a batch of one operation (a large file's
    // next read) then passes no thread a word.
    const unsigned Total = ReadCount + OpenCount;
    Ring.Enlisted = std::min<unsigned>(Total > 0 ? Total - 1 : 0, static_cast<unsigned>(Ring.Readers.size()));
    Ring.Tickets = Ring.Enlisted;
    Ring.Finished = 0;
    ++Ring.Batch;
    if (Ring.Enlisted > 0)
        Ring.BatchPosted.notify_all();
    Guard.unlock();
    Ring.Work();
    Guard.lock();
    while (!Ring.ReaderDone.wait_for(Guard, std::chrono::milliseconds(LaneWaitSliceMilliseconds),
                                     [&] { return Ring.Finished == Ring.Enlisted; }))
        if (Ring.Going && !KeepGoing())
            Ring.Going = false;
}

TLaneReader::~TLaneReader()
{
    for (const int Descriptor : FToClose)
        CloseFile(Descriptor);
    LeaveRing();
}

void TLaneReader::Close(int Descriptor)
{
    CloseFile(Descriptor);
}
