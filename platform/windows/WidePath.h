// Paths inside the program are UTF-8 with either separator; the Windows API takes UTF-16.
// Absolute paths get the \\?\ prefix, so that they may pass MAX_PATH.
#pragma once

#include <string>

std::wstring WideText(const std::string& Text);
std::string Utf8Text(const std::wstring& Text);
// Path made absolute, with backslashes, ready for the wide calls at any length.
std::wstring WidePath(const std::string& Path);
