/*
 * Creates, writes, flushes and renames files through Win32 handles, most of them wrapped in C
 * run-time descriptors. KindOfPath and ReplaceableState return an errno value, with 0 for success;
 * the functions that open or write return -1 on failure, and the reason is then in errno. A file
 * from CreateNewFile has to be closed with CloseWritten before ReplaceWith can rename it, because
 * its handle does not share delete access.
 */
#include "platform/FileWriting.h"

#include "platform/windows/ErrorNumber.h"
#include "platform/windows/WidePath.h"

#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>

namespace {

HANDLE HandleOf(int Descriptor)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(Descriptor));
}

// A C run-time descriptor over File, which it then owns; -1 with errno set when not.
int DescriptorOver(HANDLE File, int Flags)
{
    if (File == INVALID_HANDLE_VALUE) {
        // CreateFileW ran as this call's argument, so its error is still the thread's last one
        // here.
        ErrnoFromLastError();
        return -1;
    }
    const int Descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(File), Flags | _O_BINARY);
    if (Descriptor < 0) {
        // No descriptor took the handle over, so it would leak if it were not closed here.
        CloseHandle(File);
        errno = EMFILE;
    }
    return Descriptor;
}

// Returns false so that it can stand after ||: it runs only when the call before it failed, and
// that call's error goes into errno.
bool Failed()
{
    ErrnoFromLastError();
    return false;
}

} // namespace

int KindOfPath(const std::string& Path, TPathKind& Kind)
{
    WIN32_FILE_ATTRIBUTE_DATA Data;
    if (!GetFileAttributesExW(WidePath(Path).c_str(), GetFileExInfoStandard, &Data))
        return ErrnoFromLastError();
    // Tested first because a link to a folder carries the directory attribute too, and the
    // attributes are those of the link, not of its target. Any reparse point counts as a link
    // here, while TypeOf in Folders.cpp looks at the tag as well.
    if ((Data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        Kind = TPathKind::Link;
    else if ((Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        Kind = TPathKind::Folder;
    else if ((Data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0)
        Kind = TPathKind::Stream;
    else
        Kind = TPathKind::Regular;
    return 0;
}

// Windows has no sticky folders shared by every user; its access rights decide alone.
bool MayFollowLinks(const std::string&)
{
    return true;
}

std::string ResolvedPath(const std::string& Path)
{
    // Access 0 is enough to ask for the name, and the backup flag is what lets a folder be opened.
    // Links are followed because FILE_FLAG_OPEN_REPARSE_POINT is not given.
    const HANDLE File = CreateFileW(WidePath(Path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (File == INVALID_HANDLE_VALUE) {
        ErrnoFromLastError();
        return "";
    }
    std::wstring Resolved(MAX_PATH, L'\0');
    DWORD Length = GetFinalPathNameByHandleW(File, Resolved.data(), static_cast<DWORD>(Resolved.size()), 0);
    // When the buffer is too small the call returns the size it needs, terminator included; when
    // it fits, the length without it. A result of 300 for the first 260 characters therefore means
    // a second try with 301.
    if (Length >= Resolved.size()) {
        Resolved.resize(Length + 1);
        Length = GetFinalPathNameByHandleW(File, Resolved.data(), static_cast<DWORD>(Resolved.size()), 0);
    }
    // Taken before CloseHandle, which may change the last error.
    if (Length == 0)
        ErrnoFromLastError();
    CloseHandle(File);
    if (Length == 0 || Length >= Resolved.size())
        return "";
    Resolved.resize(Length);
    // \\?\C:\… is kept as C:/…, \\?\UNC\server\… as //server/…; both open again as given.
    if (Resolved.rfind(L"\\\\?\\UNC\\", 0) == 0)
        Resolved = L"\\\\" + Resolved.substr(8);
    else if (Resolved.rfind(L"\\\\?\\", 0) == 0)
        Resolved = Resolved.substr(4);
    std::string Text = Utf8Text(Resolved);
    for (char& Character : Text)
        if (Character == '\\')
            Character = '/';
    return Text;
}

int ReplaceableState(const std::string& Target, bool& Exists)
{
    const std::wstring Wide = WidePath(Target);
    const DWORD Attributes = GetFileAttributesW(Wide.c_str());
    Exists = Attributes != INVALID_FILE_ATTRIBUTES;
    if (!Exists) {
        const int Error = ErrnoFromLastError();
        // A target that does not exist yet is no obstacle, so ENOENT becomes 0 and Exists stays
        // false.
        return Error == ENOENT ? 0 : Error;
    }
    if ((Attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return EACCES;
    // Opened for writing without changing it: refused while another program denies it.
    const HANDLE File = CreateFileW(Wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (File == INVALID_HANDLE_VALUE)
        return ErrnoFromLastError();
    CloseHandle(File);
    return 0;
}

int CreateNewFile(const std::string& Path)
{
    // CREATE_NEW fails with EEXIST instead of emptying a file that is already there.
    return DescriptorOver(CreateFileW(WidePath(Path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr),
                          _O_WRONLY);
}

int CreateUnnamedFile(const std::string& Folder)
{
    // Windows cannot make a file without a name; this one is deleted when closed, and no
    // one else may open it meanwhile.
    const std::string Base =
        (Folder.empty() ? std::string(".") : Folder) + "/.VLOOM-records-" + std::to_string(GetCurrentProcessId()) + "-";
    for (unsigned Attempt = 0; Attempt < 100; ++Attempt) {
        const HANDLE File = CreateFileW(
            WidePath(Base + std::to_string(Attempt)).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        // Only a taken name is worth the next number. Success and other errors leave at once
        // through DescriptorOver, which still finds the last error in place.
        if (File != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return DescriptorOver(File, _O_RDWR);
    }
    errno = EEXIST;
    return -1;
}

// A replaced file's access rights stay with its name on Windows; the new file has the
// folder's, as any file made there would.
bool TakeOverPermissions(int, const std::string&)
{
    return true;
}

int OpenStreamForWriting(const std::string& Path)
{
    // OPEN_EXISTING neither creates the stream nor cuts its content.
    return DescriptorOver(CreateFileW(WidePath(Path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                          _O_WRONLY);
}

int64_t WriteSome(int Descriptor, const void* Data, size_t Count)
{
    DWORD Written = 0;
    // WriteFile takes a 32-bit count, and a plain cast would turn 0x100000000 into 0. The caller
    // has to go on from the returned count, which can be less than Count.
    const auto Asked = static_cast<DWORD>(Count > 0x40000000 ? 0x40000000 : Count);
    if (!WriteFile(HandleOf(Descriptor), Data, Asked, &Written, nullptr)) {
        ErrnoFromLastError();
        return -1;
    }
    return Written;
}

bool SyncFile(int Descriptor)
{
    return FlushFileBuffers(HandleOf(Descriptor)) || Failed();
}

// Closes the handle under the descriptor too; for a file from CreateUnnamedFile that also deletes
// it.
bool CloseWritten(int Descriptor)
{
    return _close(Descriptor) == 0;
}

bool ReplaceWith(const std::string& Source, const std::string& Target)
{
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails rather than becoming a copy, so
    // both paths must lie on the same one.
    return MoveFileExW(WidePath(Source).c_str(), WidePath(Target).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
           || Failed();
}

// MOVEFILE_WRITE_THROUGH already returned once the rename was on disk.
void SyncFolder(const std::string&) {}

// The result is dropped, so a file that is missing or still held goes unreported.
void RemoveFile(const std::string& Path)
{
    DeleteFileW(WidePath(Path).c_str());
}

uint64_t ProcessNumber()
{
    return GetCurrentProcessId();
}
