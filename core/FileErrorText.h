// The texts shown when a checkfile cannot be written or read: the file's full path
// and the system's description of the error.
#pragma once

#include <string>

// strerror's text for the error number.
std::string SystemErrorText(int ErrorNumber);

// "Cannot create file "<path>". <description>", punctuated as the error box wants it.
std::string CannotCreateFileText(const std::string& Path, const std::string& Description);
// "Cannot open file "<path>". <description>", punctuated likewise.
std::string CannotOpenFileText(const std::string& Path, const std::string& Description);
