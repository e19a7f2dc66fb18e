// The program's file version, embedded at build time from the project version.
// Qt-free, so that the command-line tool writes the same text into checkfiles.
#pragma once

#include <string>

// "Value Not Available" when the program was linked without the embedded version.
std::string FileVersion();
