/*
 * Converts text between UTF-8 and UTF-16 and builds the path form the wide Windows calls take.
 * Both conversions ask the API for the length first, then fill a buffer of that size. WidePath
 * runs WideText, turns slashes into backslashes, then makes the result absolute and prefixes it.
 */
#include "platform/windows/WidePath.h"

#include <windows.h>

#include <vector>

std::wstring WideText(const std::string& Text)
{
    if (Text.empty())
        return {};
    const int Length = MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0);
    std::wstring Wide(static_cast<size_t>(Length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), Wide.data(), Length);
    return Wide;
}

std::string Utf8Text(const std::wstring& Text)
{
    if (Text.empty())
        return {};
    const int Length =
        WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0, nullptr, nullptr);
    std::string Narrow(static_cast<size_t>(Length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), Narrow.data(), Length, nullptr,
                        nullptr);
    return Narrow;
}

std::wstring WidePath(const std::string& Path)
{
    std::wstring Wide = WideText(Path);
    for (wchar_t& Character : Wide)
        if (Character == L'/')
            Character = L'\\';
    if (Wide.rfind(L"\\\\?\\", 0) == 0 || Wide.empty())
        return Wide;
    // Device names (\\.\) stay as they are; everything else is made absolute first, as
    // the prefix turns off the system's own resolution of "." and "..".
    if (Wide.rfind(L"\\\\.\\", 0) == 0)
        return Wide;
    const DWORD Needed = GetFullPathNameW(Wide.c_str(), 0, nullptr, nullptr);
    if (Needed == 0)
        return Wide;
    std::vector<wchar_t> Full(Needed);
    const DWORD Length = GetFullPathNameW(Wide.c_str(), Needed, Full.data(), nullptr);
    // On success the length leaves out the terminator that Needed counts: C:\a gives 5, then 4.
    // Needed or more means the path outgrew the buffer between the calls.
    if (Length == 0 || Length >= Needed)
        return Wide;
    std::wstring Absolute(Full.data(), Length);
    // \\server\share becomes \\?\UNC\server\share, its own two leading backslashes dropped.
    if (Absolute.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + Absolute.substr(2);
    return L"\\\\?\\" + Absolute;
}
