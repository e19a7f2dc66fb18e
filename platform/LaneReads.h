// Opens, reads and closes of several files at once for the lane scheduler, so that a
// batch's operations are in flight together (a cold tree then reads at the device's
// speed): on Linux through io_uring where the kernel offers it, a batch costing one system
// call; on Windows by a few reader threads that live as long as the reader; else one
// after another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct TLaneOpen {
    const char* FileName;
    int Descriptor; // set by the open: the new descriptor, or -1 on failure
};

struct TLaneRead {
    int Descriptor;
    uint8_t* Buffer;
    size_t Count;
    uint64_t Offset;
    int64_t Got; // set by the read: bytes read, 0 at the end of the file, -1 on failure
};

// How long a batch is awaited between two questions whether to go on.
inline constexpr unsigned LaneWaitSliceMilliseconds = 20;

class TLaneReader {
public:
    // At most MaxBatch reads and as many opens a batch; UseRing false keeps to plain calls,
    // one after another (Windows has no ring; its reader threads work either way).
    TLaneReader(unsigned MaxBatch, bool UseRing);
    // Closes what is still to be closed.
    ~TLaneReader();
    TLaneReader(const TLaneReader&) = delete;
    TLaneReader& operator=(const TLaneReader&) = delete;

    // True when a batch's operations are in flight together: through io_uring on Linux,
    // by the reader threads on Windows.
    bool UsesRing() const { return FRing != nullptr; }
    // Performs ReadCount reads, each at its own offset, and opens OpenCount files with the
    // open flags Flags, in one batch. KeepGoing is asked while the batch is awaited, every
    // LaneWaitSliceMilliseconds: once it says stop, what is still in flight is cancelled,
    // and the batch ends as soon as nothing more can land in its buffers. Reads then left
    // undone give -1, opens left undone -1.
    void ReadAndOpen(TLaneRead* Reads, unsigned ReadCount, TLaneOpen* Opens, unsigned OpenCount, int Flags,
                     const std::function<bool()>& KeepGoing);
    // Closes Descriptor with the next batch, or at once without a ring.
    void Close(int Descriptor);

private:
    // io_uring's ring on Linux, the reader threads on Windows.
    struct TRing;
    void LeaveRing();

    TRing* FRing = nullptr;
    std::vector<int> FToClose;
};
