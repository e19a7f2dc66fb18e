#include "ForcedLaneKind.h"

#include <cstdlib>

namespace {
constexpr char Variable[] = "VERILOOM_MD5_LANES";
}

TForcedLaneKind::TForcedLaneKind(TLaneKind Kind) : FSupported(MD5SupportedLaneKind(Kind) == Kind)
{
    if (const char* Saved = std::getenv(Variable))
        FSaved = Saved;
    setenv(Variable, MD5LaneKindName(Kind), 1);
}

TForcedLaneKind::~TForcedLaneKind()
{
    if (FSaved)
        setenv(Variable, FSaved->c_str(), 1);
    else
        unsetenv(Variable);
}
