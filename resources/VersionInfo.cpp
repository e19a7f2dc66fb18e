#include "resources/VersionInfo.h"

// Defined only by the generated version object; a program linked without it
// sees a null address here instead of failing to link.
extern "C" const char* VeriloomEmbeddedFileVersion() __attribute__((weak));

std::string FileVersion()
{
    if (VeriloomEmbeddedFileVersion == nullptr)
        return "Value Not Available";
    return VeriloomEmbeddedFileVersion();
}
