// Runs the code under test with the MD5 lanes of one kind: in this process, and in the
// programs it starts through VERILOOM_MD5_LANES.
#pragma once

#include "hash/MD5Lanes.h"

#include <optional>
#include <string>

inline constexpr TLaneKind AllLaneKinds[] = {TLaneKind::Scalar, TLaneKind::Avx2, TLaneKind::Avx512};

// Sets the default lane kind and VERILOOM_MD5_LANES to Kind for its lifetime, then
// restores both.
class TForcedLaneKind {
public:
    explicit TForcedLaneKind(TLaneKind Kind);
    ~TForcedLaneKind();
    TForcedLaneKind(const TForcedLaneKind&) = delete;
    TForcedLaneKind& operator=(const TForcedLaneKind&) = delete;

    // False when the processor lacks the kind, which then falls back to a narrower one.
    bool Supported() const { return FSupported; }

private:
    std::optional<std::string> FSaved;
    TLaneKind FSavedDefault;
    bool FSupported;
};
