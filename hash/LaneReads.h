// Reads of several files at once for the lane scheduler: through io_uring where the
// system offers it, so that they are in flight together (a cold tree then reads at the
// device's speed), else one after another.
#pragma once

#include <cstddef>
#include <cstdint>

struct TLaneRead {
    int Descriptor;
    uint8_t* Buffer;
    size_t Count;
    uint64_t Offset;
    int64_t Got; // set by the read: bytes read, 0 at the end of the file, -1 on failure
};

class TLaneReader {
public:
    // At most MaxReads reads a batch; UseRing false keeps to plain reads.
    TLaneReader(unsigned MaxReads, bool UseRing);
    ~TLaneReader();
    TLaneReader(const TLaneReader&) = delete;
    TLaneReader& operator=(const TLaneReader&) = delete;

    // True when the batches go through io_uring.
    bool UsesRing() const { return FRing != nullptr; }
    // Performs Count reads, each at its own offset.
    void ReadAll(TLaneRead* Reads, unsigned Count);

private:
    struct TRing;
    TRing* FRing = nullptr;
};
