#include "platform/Files.h"

#include "platform/windows/ErrorNumber.h"
#include "platform/windows/WidePath.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

// Windows opens every file the same way; streams differ only in being read to their end.
const int HashedFileOpenFlags = 0;
const int StreamOpenFlags = 1;

namespace {

HANDLE HandleOf(int Descriptor)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(Descriptor));
}

// 100-nanosecond ticks between 1601-01-01 and 1970-01-01.
constexpr int64_t UnixEpochTicks = 116444736000000000LL;

} // namespace

int OpenForReading(const char* FileName, int)
{
    // Others may read the file meanwhile, but no one may write it: a file someone holds
    // open for writing is refused here with a sharing violation.
    const HANDLE File = CreateFileW(WidePath(FileName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (File == INVALID_HANDLE_VALUE) {
        // A folder opened as a file is refused as access denied; told as what it is.
        const DWORD Attributes =
            GetLastError() == ERROR_ACCESS_DENIED ? GetFileAttributesW(WidePath(FileName).c_str()) : 0;
        const bool Folder = Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (Folder)
            errno = EISDIR;
        else
            ErrnoFromLastError();
        return -1;
    }
    const int Descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(File), _O_RDONLY | _O_BINARY);
    if (Descriptor < 0)
        CloseHandle(File);
    return Descriptor;
}

void CloseFile(int Descriptor)
{
    _close(Descriptor);
}

int64_t ReadNext(int Descriptor, void* Buffer, size_t Count)
{
    DWORD Got = 0;
    const auto Asked = static_cast<DWORD>(Count > 0x40000000 ? 0x40000000 : Count);
    if (ReadFile(HandleOf(Descriptor), Buffer, Asked, &Got, nullptr))
        return Got;
    // A pipe whose writer has gone has simply ended.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

int64_t ReadAtOffset(int Descriptor, void* Buffer, size_t Count, uint64_t Offset)
{
    OVERLAPPED At{};
    At.Offset = static_cast<DWORD>(Offset);
    At.OffsetHigh = static_cast<DWORD>(Offset >> 32);
    DWORD Got = 0;
    const auto Asked = static_cast<DWORD>(Count > 0x40000000 ? 0x40000000 : Count);
    if (ReadFile(HandleOf(Descriptor), Buffer, Asked, &Got, &At))
        return Got;
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
}

bool SeekTo(int Descriptor, int64_t Position)
{
    if (Position < 0)
        return false;
    LARGE_INTEGER To;
    To.QuadPart = Position;
    return SetFilePointerEx(HandleOf(Descriptor), To, nullptr, FILE_BEGIN) != 0;
}

bool FactsOf(int Descriptor, TFileFacts& Facts)
{
    const HANDLE File = HandleOf(Descriptor);
    if (File == INVALID_HANDLE_VALUE)
        return false;
    const DWORD Type = GetFileType(File);
    if (Type == FILE_TYPE_CHAR || Type == FILE_TYPE_PIPE) {
        Facts = {};
        Facts.Kind = TFileKind::Stream;
        return true;
    }
    BY_HANDLE_FILE_INFORMATION Information;
    if (!GetFileInformationByHandle(File, &Information))
        return false;
    const int64_t Ticks = (static_cast<int64_t>(Information.ftLastWriteTime.dwHighDateTime) << 32)
                          + Information.ftLastWriteTime.dwLowDateTime - UnixEpochTicks;
    Facts.Kind =
        (Information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? TFileKind::Folder : TFileKind::Regular;
    Facts.Size = (static_cast<uint64_t>(Information.nFileSizeHigh) << 32) | Information.nFileSizeLow;
    Facts.ModifiedSeconds = Ticks / 10000000;
    Facts.ModifiedNanoseconds = Ticks % 10000000 * 100;
    Facts.Device = Information.dwVolumeSerialNumber;
    Facts.Inode = (static_cast<uint64_t>(Information.nFileIndexHigh) << 32) | Information.nFileIndexLow;
    Facts.ReadOnly = (Information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return true;
}

bool FactsOfPath(const std::string& Path, TFileFacts& Facts)
{
    // Asking needs no access to the content, and must work on a folder and on a file
    // someone is writing.
    const HANDLE File = CreateFileW(WidePath(Path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (File == INVALID_HANDLE_VALUE) {
        ErrnoFromLastError();
        return false;
    }
    const int Descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(File), _O_RDONLY);
    if (Descriptor < 0) {
        CloseHandle(File);
        return false;
    }
    const bool Known = FactsOf(Descriptor, Facts);
    _close(Descriptor);
    return Known;
}

bool ShareForReading(int)
{
    return true;
}

uint64_t OpenFilesLimit(uint64_t)
{
    // The C run-time's table of descriptors over handles has room for this many.
    return 2048;
}

std::optional<uint64_t> FirstDataPlace(const std::string&)
{
    return std::nullopt;
}
