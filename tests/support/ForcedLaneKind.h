// Runs the code under test with the MD5 lanes of one kind, as VERILOOM_MD5_LANES picks them.
#pragma once

#include "MD5Lanes.h"

#include <optional>
#include <string>

inline constexpr TLaneKind AllLaneKinds[] = {TLaneKind::Scalar, TLaneKind::Avx2, TLaneKind::Avx512};

// Sets VERILOOM_MD5_LANES to Kind's name for its lifetime, then restores the variable.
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
    bool FSupported;
};
