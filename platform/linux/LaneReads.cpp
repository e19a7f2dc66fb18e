#include "platform/LaneReads.h"

#include "platform/Files.h"

#include <cstddef>

#if VERILOOM_HAVE_LIBURING
#include <cerrno>
#include <fcntl.h>
#include <liburing.h>
#endif

namespace {

int64_t ReadAt(const TLaneRead& Read)
{
    return ReadAtOffset(Read.Descriptor, Read.Buffer, Read.Count, Read.Offset);
}

int OpenPlainly(const char* FileName, int Flags)
{
    return OpenForReading(FileName, Flags);
}

// One operation after another, until KeepGoing says stop; those left undone fail.
void ReadAndOpenEach(TLaneRead* Reads, unsigned ReadCount, TLaneOpen* Opens, unsigned OpenCount, int Flags,
                     const std::function<bool()>& KeepGoing)
{
    bool Going = true;
    for (unsigned I = 0; I < ReadCount; ++I) {
        Going = Going && KeepGoing();
        Reads[I].Got = Going ? ReadAt(Reads[I]) : -1;
    }
    for (unsigned I = 0; I < OpenCount; ++I) {
        Going = Going && KeepGoing();
        Opens[I].Descriptor = Going ? OpenPlainly(Opens[I].FileName, Flags) : -1;
    }
}

#if VERILOOM_HAVE_LIBURING
// Completions of closes and of cancellations carry these tags; the others carry their
// operation's index.
constexpr uint64_t CloseTag = UINT64_MAX;
constexpr uint64_t CancelTag = UINT64_MAX - 1;

// One batch: its operations and the closes waiting for it go into the ring together,
// then every completion is taken. Each call is false when the ring itself fails.
class TRingBatch {
public:
    TRingBatch(io_uring& Ring, unsigned Operations) : FRing(Ring), FInFlight(Operations, false) {}

    // A free entry, tagged once prepared by the caller; a full queue is submitted first.
    io_uring_sqe* Entry()
    {
        io_uring_sqe* Free = io_uring_get_sqe(&FRing);
        if (Free == nullptr && Submit())
            Free = io_uring_get_sqe(&FRing);
        if (Free != nullptr)
            ++FQueued;
        return Free;
    }

    // Descriptors leave the list as they are queued: should the ring fail, one it closed
    // unseen must not be closed again, where its number may be another file's by then.
    bool QueueCloses(std::vector<int>& Descriptors)
    {
        std::size_t Queued = 0;
        for (; Queued < Descriptors.size(); ++Queued) {
            io_uring_sqe* Close = Entry();
            if (Close == nullptr)
                break;
            io_uring_prep_close(Close, Descriptors[Queued]);
            io_uring_sqe_set_data64(Close, CloseTag);
        }
        Descriptors.erase(Descriptors.begin(), Descriptors.begin() + static_cast<std::ptrdiff_t>(Queued));
        return Descriptors.empty();
    }

    // Tags an operation prepared in Entry with its index, which is then in flight.
    void Track(io_uring_sqe* Entry, unsigned Index)
    {
        io_uring_sqe_set_data64(Entry, Index);
        FInFlight[Index] = true;
    }

    // Submits the batch and hands each operation's completion to Take(index, result,
    // stopping). The wait is a slice at a time: once KeepGoing says stop, what is still
    // in flight is cancelled, and Take hears the rest with stopping set, once none of them
    // can write into a buffer any more.
    template <typename TTake>
    bool Complete(TTake Take, const std::function<bool()>& KeepGoing)
    {
        if (!Submit())
            return false;
        bool Stopping = false;
        __kernel_timespec Slice{0, LaneWaitSliceMilliseconds * 1'000'000LL};
        while (FCompleted < FQueued) {
            io_uring_cqe* Completion = nullptr;
            const int Code = Stopping ? io_uring_wait_cqe(&FRing, &Completion)
                                      : io_uring_wait_cqe_timeout(&FRing, &Completion, &Slice);
            if (Code == -EINTR)
                continue;
            if (Code == -ETIME) {
                Stopping = !KeepGoing();
                if (Stopping && !CancelInFlight())
                    return false;
                continue;
            }
            if (Code != 0)
                return false;
            const uint64_t Tag = io_uring_cqe_get_data64(Completion);
            const int Result = Completion->res;
            io_uring_cqe_seen(&FRing, Completion);
            ++FCompleted;
            if (Tag >= FInFlight.size())
                continue;
            FInFlight[Tag] = false;
            if (!Take(static_cast<unsigned>(Tag), Result, Stopping))
                return false;
        }
        return true;
    }

    // Puts an operation prepared from within Take into the ring at once; it is awaited.
    bool Requeue(io_uring_sqe* Entry) { return Entry != nullptr && Submit(); }

private:
    // Asks the kernel to cancel each operation still in flight (not the closes, whose
    // descriptors must go); each then completes at once, or as soon as the read it is
    // waiting for ends.
    bool CancelInFlight()
    {
        for (unsigned Index = 0; Index < FInFlight.size(); ++Index) {
            if (!FInFlight[Index])
                continue;
            io_uring_sqe* Cancel = Entry();
            if (Cancel == nullptr)
                return false;
            io_uring_prep_cancel64(Cancel, Index, 0);
            io_uring_sqe_set_data64(Cancel, CancelTag);
        }
        return Submit();
    }

    // True once everything queued is in the ring.
    bool Submit()
    {
        const int Submitted = io_uring_submit(&FRing);
        if (Submitted < 0)
            return false;
        FSubmitted += static_cast<unsigned>(Submitted);
        return FSubmitted == FQueued;
    }

    io_uring& FRing;
    unsigned FQueued = 0;
    unsigned FSubmitted = 0;
    unsigned FCompleted = 0;
    std::vector<bool> FInFlight; // by operation index
};

// Reads are tagged with their index, opens with ReadCount and theirs.
io_uring_sqe* QueueRead(TRingBatch& Batch, const TLaneRead& Read, unsigned Tag)
{
    io_uring_sqe* Entry = Batch.Entry();
    if (Entry != nullptr) {
        io_uring_prep_read(Entry, Read.Descriptor, Read.Buffer, static_cast<unsigned>(Read.Count), Read.Offset);
        Batch.Track(Entry, Tag);
    }
    return Entry;
}

bool ReadAndOpenInRing(io_uring& Ring, TLaneRead* Reads, unsigned ReadCount, TLaneOpen* Opens, unsigned OpenCount,
                       int Flags, std::vector<int>& ToClose, const std::function<bool()>& KeepGoing)
{
    TRingBatch Batch(Ring, ReadCount + OpenCount);
    if (!Batch.QueueCloses(ToClose))
        return false;
    for (unsigned I = 0; I < ReadCount; ++I) {
        if (QueueRead(Batch, Reads[I], I) == nullptr)
            return false;
    }
    for (unsigned I = 0; I < OpenCount; ++I) {
        io_uring_sqe* Entry = Batch.Entry();
        if (Entry == nullptr)
            return false;
        io_uring_prep_openat(Entry, AT_FDCWD, Opens[I].FileName, Flags, 0);
        Batch.Track(Entry, ReadCount + I);
    }
    return Batch.Complete(
        [&](unsigned Tag, int Result, bool Stopping) {
            if (Tag >= ReadCount) {
                TLaneOpen& Open = Opens[Tag - ReadCount];
                // An open made is kept even when stopping, so that its descriptor gets closed.
                const bool Retry = Result == -EINTR && !Stopping;
                Open.Descriptor = Retry ? OpenPlainly(Open.FileName, Flags) : Result < 0 ? -1 : Result;
                return true;
            }
            TLaneRead& Read = Reads[Tag];
            if (Stopping) {
                Read.Got = -1;
                return true;
            }
            // A descriptor opened non-blocking may answer EAGAIN while its bytes are not
            // cached yet (the device has been asked for them by then): made blocking, it is
            // read again in the ring, so that uncached reads still overlap.
            const int Status = Result == -EAGAIN ? fcntl(Read.Descriptor, F_GETFL) : -1;
            if (Status != -1 && (Status & O_NONBLOCK) != 0
                && fcntl(Read.Descriptor, F_SETFL, Status & ~O_NONBLOCK) == 0)
                return Batch.Requeue(QueueRead(Batch, Read, Tag));
            // Where a plain read would have been retried, it is done plainly; so is one that
            // found the end, which some file systems (FUSE serving without a cache) put at
            // the size they claim for reads made asynchronously, whatever the file holds.
            const bool Plainly = Result == -EINTR || Result == -EAGAIN || Result == 0;
            Read.Got = Plainly ? ReadAt(Read) : Result < 0 ? -1 : Result;
            return true;
        },
        KeepGoing);
}
#endif

} // namespace

#if VERILOOM_HAVE_LIBURING

struct TLaneReader::TRing {
    io_uring Ring;
};

TLaneReader::TLaneReader(unsigned MaxBatch, bool UseRing)
{
    if (!UseRing)
        return;
    // Where the kernel lacks io_uring or refuses it (a sandbox, say), calls stay plain.
    auto* Ring = new TRing;
    // Room for a batch of reads and opens, and the closes of twice as many files (those
    // read to the end and those refused once opened); a fuller queue is submitted early.
    if (io_uring_queue_init(4 * MaxBatch, &Ring->Ring, 0) != 0) {
        delete Ring;
        return;
    }
    FRing = Ring;
}

void TLaneReader::LeaveRing()
{
    // A ring that failed once is given up and its batch redone plainly: reads at their
    // offsets come out the same, and an open it made before failing, or a close still
    // queued in it, only leaves a descriptor open, where closing twice could close
    // another file.
    io_uring_queue_exit(&FRing->Ring);
    delete FRing;
    FRing = nullptr;
}

void TLaneReader::ReadAndOpen(TLaneRead* Reads, unsigned ReadCount, TLaneOpen* Opens, unsigned OpenCount, int Flags,
                              const std::function<bool()>& KeepGoing)
{
    if (FRing != nullptr
        && !ReadAndOpenInRing(FRing->Ring, Reads, ReadCount, Opens, OpenCount, Flags, FToClose, KeepGoing))
        LeaveRing();
    if (FRing == nullptr)
        ReadAndOpenEach(Reads, ReadCount, Opens, OpenCount, Flags, KeepGoing);
}

#else

struct TLaneReader::TRing {};

TLaneReader::TLaneReader(unsigned, bool) {}

void TLaneReader::LeaveRing() {}

void TLaneReader::ReadAndOpen(TLaneRead* Reads, unsigned ReadCount, TLaneOpen* Opens, unsigned OpenCount, int Flags,
                              const std::function<bool()>& KeepGoing)
{
    ReadAndOpenEach(Reads, ReadCount, Opens, OpenCount, Flags, KeepGoing);
}

#endif

TLaneReader::~TLaneReader()
{
    for (const int Descriptor : FToClose)
        CloseFile(Descriptor);
    if (FRing != nullptr)
        LeaveRing();
}

void TLaneReader::Close(int Descriptor)
{
    if (FRing == nullptr)
        CloseFile(Descriptor);
    else
        FToClose.push_back(Descriptor);
}
