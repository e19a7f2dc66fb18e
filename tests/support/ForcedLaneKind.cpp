#include "ForcedLaneKind.h"

#include <cstdlib>

namespace {
constexpr char Variable[] = "VERILOOM_MD5_LANES";
}

TForcedLaneKind::TForcedLaneKind(TLaneKind Kind)
    : FSavedDefault(MD5DefaultLaneKind()), FSupported(MD5SupportedLaneKind(Kind) == Kind)
{
    MD5SetDefaultLaneKind(Kind);
    if (const char* Saved = std::getenv(Variable))
        FSaved = Saved;
    setenv(Variable, MD5LaneKindName(Kind), 1);
}

TForcedLaneKind::~TForcedLaneKind()
{
    MD5SetDefaultLaneKind(FSavedDefault);
    if (FSaved)
        setenv(Variable, FSaved->c_str(), 1);
    else
        unsetenv(Variable);
}
