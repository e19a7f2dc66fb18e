/*
 * Lists folders and judges paths and names by Windows' rules. ListFolder checks the path through
 * FactsOfPath, collects the entries with the type TypeOf gives them, and looks up file identities
 * in a second pass if asked. Its failures come back in Listing.Error. IsAbsolutePath and
 * NameFitsSystem look at the text alone and never touch the disk.
 */
#include "platform/Folders.h"

#include "platform/Files.h"
#include "platform/windows/ErrorNumber.h"
#include "platform/windows/WidePath.h"

#include <windows.h>

#include <cerrno>

const char* const PathSeparators = "/\\";

namespace {

TEntryType TypeOf(const WIN32_FIND_DATAW& Found)
{
    const DWORD Attributes = Found.dwFileAttributes;
    const std::wstring_view Name = Found.cFileName;
    // Comes before the attribute tests, so the dot entries stay folders even when they carry the
    // hidden or system attribute.
    if (Name == L"." || Name == L"..")
        return TEntryType::Folder;
    // Wins over the types below: a hidden folder or link is told as Hidden.
    if ((Attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0)
        return TEntryType::Hidden;
    // dwReserved0 holds a reparse tag only when the attribute is set. Entries with other tags fall
    // through and count as the folder or file they look like.
    if ((Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
        && (Found.dwReserved0 == IO_REPARSE_TAG_SYMLINK || Found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT))
        return TEntryType::Link;
    if ((Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return TEntryType::Folder;
    if ((Attributes & FILE_ATTRIBUTE_DEVICE) != 0)
        return TEntryType::Other;
    return TEntryType::Regular;
}

} // namespace

TFolderListing ListFolder(const std::string& Folder, bool FileFacts)
{
    TFolderListing Listing;
    TFileFacts Facts;
    if (!FactsOfPath(Folder, Facts)) {
        Listing.Error = LastErrorNumber();
        return Listing;
    }
    if (Facts.Kind != TFileKind::Folder) {
        Listing.Error = ENOTDIR;
        return Listing;
    }
    Listing.Device = Facts.Device;
    Listing.Inode = Facts.Inode;
    std::wstring Pattern = WidePath(Folder);
    // A drive root already ends in a backslash and gets no second one.
    if (!Pattern.empty() && Pattern.back() != L'\\')
        Pattern += L'\\';
    Pattern += L'*';
    WIN32_FIND_DATAW Found;
    const HANDLE Search = FindFirstFileExW(Pattern.c_str(), FindExInfoBasic, &Found, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH);
    if (Search == INVALID_HANDLE_VALUE) {
        Listing.Error = ErrnoFromLastError();
        return Listing;
    }
    // FindFirstFileExW has already filled Found, so the first entry is stored before the next is
    // asked for.
    do
        Listing.Entries.push_back({Utf8Text(Found.cFileName), TypeOf(Found)});
    while (FindNextFileW(Search, &Found));
    // FindNextFileW returns false at the end and on failure alike; only the last error tells them
    // apart. After a failure the entries are dropped, so that part of a folder does not pass for
    // the whole.
    if (GetLastError() != ERROR_NO_MORE_FILES) {
        Listing.Error = ErrnoFromLastError();
        Listing.Entries.clear();
    }
    FindClose(Search);
    // A file's identity needs a handle of its own here: one look-up by path per file.
    for (TFolderEntry& Entry : Listing.Entries)
        if (FileFacts && Entry.Type == TEntryType::Regular && FactsOfPath(Folder + "/" + Entry.Name, Facts)
            && Facts.Kind == TFileKind::Regular)
            Entry.Facts = Facts;
    return Listing;
}

bool IsLink(const std::string& Path)
{
    const DWORD Attributes = GetFileAttributesW(WidePath(Path).c_str());
    return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

int LastErrorNumber()
{
    return errno;
}

std::string WorkingFolder()
{
    const DWORD Needed = GetCurrentDirectoryW(0, nullptr);
    std::wstring Folder(Needed, L'\0');
    const DWORD Length = Needed == 0 ? 0 : GetCurrentDirectoryW(Needed, Folder.data());
    // The first call counts the terminator, the second does not: C:\Data needs 8 and then gives 7.
    // A Length of Needed or more means the working folder changed to a longer one in between.
    if (Length == 0 || Length >= Needed)
        return "/";
    Folder.resize(Length);
    std::string Text = Utf8Text(Folder);
    for (char& Character : Text)
        if (Character == '\\')
            Character = '/';
    return Text;
}

bool IsAbsolutePath(std::string_view Path)
{
    const bool Drive = Path.size() >= 2 && Path[1] == ':'
                       && ((Path[0] >= 'A' && Path[0] <= 'Z') || (Path[0] >= 'a' && Path[0] <= 'z'));
    return Drive || Path.starts_with('/') || Path.starts_with('\\');
}

bool NameFitsSystem(std::string_view Name)
{
    // Windows strips trailing dots and spaces, so such a name would end up as a different one.
    if (Name.empty() || Name.ends_with('.') || Name.ends_with(' '))
        return false;
    // Without the cast, UTF-8 bytes above 0x7F would be negative where char is signed and be
    // refused as control characters.
    for (const char Character : Name)
        if (static_cast<unsigned char>(Character) < 0x20
            || std::string_view("<>:\"|?*").find(Character) != std::string_view::npos)
            return false;
    // The device names are reserved in every folder, whatever extension follows them.
    std::string Stem(Name.substr(0, Name.find('.')));
    // For "nul .txt" the stem is "nul " with a space; trimmed and upper-cased it matches NUL.
    while (!Stem.empty() && Stem.back() == ' ')
        Stem.pop_back();
    for (char& Character : Stem)
        if (Character >= 'a' && Character <= 'z')
            Character = static_cast<char>(Character - 'a' + 'A');
    for (const char* Device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (Stem == Device)
            return false;
    // COM1.txt is refused, while COM10 passes because its stem has five characters.
    const bool Numbered = Stem.size() == 4 && (Stem.starts_with("COM") || Stem.starts_with("LPT"));
    return !(Numbered && Stem[3] >= '0' && Stem[3] <= '9');
}
