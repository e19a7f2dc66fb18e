#include "LaneReads.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#if VERILOOM_HAVE_LIBURING
#include <liburing.h>
#endif

namespace {

int64_t ReadAt(const TLaneRead& Read)
{
    ssize_t Result;
    do
        Result = pread(Read.Descriptor, Read.Buffer, Read.Count, static_cast<off_t>(Read.Offset));
    while (Result < 0 && errno == EINTR);
    return Result;
}

void ReadEach(TLaneRead* Reads, unsigned Count)
{
    for (unsigned I = 0; I < Count; ++I)
        Reads[I].Got = ReadAt(Reads[I]);
}

#if VERILOOM_HAVE_LIBURING
bool QueueRead(io_uring& Ring, const TLaneRead& Read, unsigned Index)
{
    io_uring_sqe* Entry = io_uring_get_sqe(&Ring);
    if (Entry == nullptr)
        return false;
    io_uring_prep_read(Entry, Read.Descriptor, Read.Buffer, static_cast<unsigned>(Read.Count), Read.Offset);
    io_uring_sqe_set_data64(Entry, Index);
    return true;
}

// False when the ring itself fails; a failed read only sets its Got to -1.
bool ReadInRing(io_uring& Ring, TLaneRead* Reads, unsigned Count)
{
    for (unsigned I = 0; I < Count; ++I) {
        if (!QueueRead(Ring, Reads[I], I))
            return false;
    }
    if (io_uring_submit(&Ring) != static_cast<int>(Count))
        return false;
    for (unsigned Pending = Count; Pending > 0;) {
        io_uring_cqe* Completion = nullptr;
        const int Code = io_uring_wait_cqe(&Ring, &Completion);
        if (Code == -EINTR)
            continue;
        if (Code != 0)
            return false;
        const unsigned Index = static_cast<unsigned>(io_uring_cqe_get_data64(Completion));
        TLaneRead& Read = Reads[Index];
        const int Result = Completion->res;
        io_uring_cqe_seen(&Ring, Completion);
        // A descriptor opened non-blocking answers EAGAIN while its bytes are not cached
        // yet (the device has been asked for them by then): made blocking, it is read again
        // in the ring, so that uncached reads still overlap.
        const int Flags = Result == -EAGAIN ? fcntl(Read.Descriptor, F_GETFL) : -1;
        if (Flags != -1 && (Flags & O_NONBLOCK) != 0 && fcntl(Read.Descriptor, F_SETFL, Flags & ~O_NONBLOCK) == 0) {
            if (!QueueRead(Ring, Read, Index) || io_uring_submit(&Ring) != 1)
                return false;
            continue;
        }
        // Where a plain read would have been retried, it is done plainly.
        Read.Got = Result == -EINTR || Result == -EAGAIN ? ReadAt(Read) : Result < 0 ? -1 : Result;
        --Pending;
    }
    return true;
}
#endif

} // namespace

#if VERILOOM_HAVE_LIBURING

struct TLaneReader::TRing {
    io_uring Ring;
};

TLaneReader::TLaneReader(unsigned MaxReads, bool UseRing)
{
    if (!UseRing)
        return;
    // Where the kernel lacks io_uring or refuses it (a sandbox, say), reads stay plain.
    auto* Ring = new TRing;
    if (io_uring_queue_init(MaxReads, &Ring->Ring, 0) != 0) {
        delete Ring;
        return;
    }
    FRing = Ring;
}

TLaneReader::~TLaneReader()
{
    if (FRing == nullptr)
        return;
    io_uring_queue_exit(&FRing->Ring);
    delete FRing;
}

void TLaneReader::ReadAll(TLaneRead* Reads, unsigned Count)
{
    if (FRing != nullptr && !ReadInRing(FRing->Ring, Reads, Count)) {
        // A ring that failed once is given up; reads at their offsets may simply be redone.
        io_uring_queue_exit(&FRing->Ring);
        delete FRing;
        FRing = nullptr;
    }
    if (FRing == nullptr)
        ReadEach(Reads, Count);
}

#else

struct TLaneReader::TRing {};

TLaneReader::TLaneReader(unsigned, bool) {}

TLaneReader::~TLaneReader() = default;

void TLaneReader::ReadAll(TLaneRead* Reads, unsigned Count)
{
    ReadEach(Reads, Count);
}

#endif
