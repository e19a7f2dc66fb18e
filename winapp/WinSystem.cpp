/*
 * Answers questions about paths and the running program through Windows calls, taking and
 * returning UTF-8 and converting to wide text in between. ProgramFolder and VersionText both start
 * from ModuleFileName, and IsFolder and IsFile both read Attributes. Failed calls show up as plain
 * return values, such as the unchanged path, false or a fixed text.
 */
#include "winapp/WinSystem.h"

#include "platform/windows/WidePath.h"

#include <windows.h>

#include <cwchar>
#include <vector>

namespace {

std::wstring ModuleFileName()
{
    std::wstring Name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD Length = GetModuleFileNameW(nullptr, Name.data(), static_cast<DWORD>(Name.size()));
        // A name that does not fit is cut and fills the whole buffer, so only a smaller length
        // proves it complete. Otherwise the buffer doubles, from 260 to 520 and so on. A failed
        // call returns 0 and gives an empty name.
        if (Length < Name.size()) {
            Name.resize(Length);
            return Name;
        }
        Name.resize(Name.size() * 2);
    }
}

DWORD Attributes(const std::string& Path)
{
    return GetFileAttributesW(WidePath(Path).c_str());
}

} // namespace

std::string ProgramFolder()
{
    const std::wstring Name = ModuleFileName();
    // Without a separator, npos + 1 wraps to 0 and the result is empty.
    return Utf8Text(Name.substr(0, Name.find_last_of(L"\\/") + 1));
}

std::string AbsolutePath(const std::string& Path)
{
    const std::wstring Given = WideText(Path);
    const DWORD Needed = GetFullPathNameW(Given.c_str(), 0, nullptr, nullptr);
    if (Needed == 0)
        return Path;
    std::wstring Full(Needed, L'\0');
    const DWORD Length = GetFullPathNameW(Given.c_str(), Needed, Full.data(), nullptr);
    // The first call counts the terminating null, the second does not: "C:\a" needs 5 and returns
    // 4. A length of Needed or more means the path outgrew the buffer between the calls.
    if (Length == 0 || Length >= Needed)
        return Path;
    Full.resize(Length);
    // "C:\" keeps its '\', which makes it the root rather than drive C's working folder.
    if (Full.size() > 3 && Full.back() == L'\\')
        Full.pop_back();
    return Utf8Text(Full);
}

bool IsFolder(const std::string& Path)
{
    const DWORD Found = Attributes(Path);
    // The invalid value has every bit set, so without the first test a missing path would pass as
    // a folder.
    return Found != INVALID_FILE_ATTRIBUTES && (Found & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsFile(const std::string& Path)
{
    const DWORD Found = Attributes(Path);
    return Found != INVALID_FILE_ATTRIBUTES && (Found & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string VersionText()
{
    const std::wstring Program = ModuleFileName();
    DWORD Ignored = 0;
    const DWORD Size = GetFileVersionInfoSizeW(Program.c_str(), &Ignored);
    if (Size == 0)
        return "Value Not Available";
    std::vector<unsigned char> Info(Size);
    if (!GetFileVersionInfoW(Program.c_str(), 0, Size, Info.data()))
        return "Value Not Available";

    struct TTranslation {
        WORD Language;
        WORD CodePage;
    };
    TTranslation* Translations = nullptr;
    UINT Length = 0;
    // Translations points into Info and is not freed separately. Length is in bytes here and must
    // cover at least one pair.
    if (!VerQueryValueW(Info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&Translations), &Length)
        || Length < sizeof(TTranslation))
        return "";
    wchar_t Key[64];
    // Language 0x0409 with code page 0x04b0 gives "\StringFileInfo\040904b0\FileVersion".
    std::swprintf(Key, 64, L"\\StringFileInfo\\%04x%04x\\FileVersion", Translations[0].Language,
                  Translations[0].CodePage);
    wchar_t* Value = nullptr;
    if (!VerQueryValueW(Info.data(), Key, reinterpret_cast<void**>(&Value), &Length) || Length == 0)
        return "";
    // Length may count the terminating null, so wcsnlen stops before it.
    return Utf8Text(std::wstring(Value, wcsnlen(Value, Length)));
}
