/*
 * Switches the default lane kind and the environment variable together, keeping the earlier values
 * in the object for the destructor to put back.
 */
#include "ForcedLaneKind.h"

#include <cstdlib>

namespace {
constexpr char Variable[] = "VERILOOM_MD5_LANES";

#ifdef _WIN32
// The C run-time of Windows sets and removes variables through one call.
int setenv(const char* Name, const char* Value, int)
{
    return _putenv_s(Name, Value);
}

int unsetenv(const char* Name)
{
    return _putenv_s(Name, "");
}
#endif
} // namespace

TForcedLaneKind::TForcedLaneKind(TLaneKind Kind)
    : FSavedDefault(MD5DefaultLaneKind()), FSupported(MD5SupportedLaneKind(Kind) == Kind)
{
    MD5SetDefaultLaneKind(Kind);
    // The text is copied before setenv replaces it; FSaved stays empty when the variable was not
    // set, and the destructor then removes it.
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
