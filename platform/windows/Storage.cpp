#include "platform/Storage.h"

#include "platform/windows/WidePath.h"

#include <windows.h>

#include <winioctl.h>

#include <string>

namespace {

// The root of the volume that holds Path ("C:\", or a folder a volume is mounted on).
std::wstring VolumeRootOf(const std::string& Path)
{
    std::wstring Root(MAX_PATH + 1, L'\0');
    if (!GetVolumePathNameW(WidePath(Path).c_str(), Root.data(), static_cast<DWORD>(Root.size())))
        return L"";
    Root.resize(Root.find(L'\0'));
    return Root;
}

} // namespace

// Windows cannot be asked whether a file's data is cached without reading it.
TResidency FileResidency(const std::string&)
{
    return TResidency::Unknown;
}

bool ReadsBestOneFileAtATime(const std::string& Path, const std::string&)
{
    const std::wstring Root = VolumeRootOf(Path);
    if (Root.empty())
        return false;
    if (GetDriveTypeW(Root.c_str()) == DRIVE_CDROM)
        return true;
    // The volume as a device: \\.\C: for the root C:\ (prefixes dropped).
    std::wstring Device = Root;
    if (Device.rfind(L"\\\\?\\", 0) == 0)
        Device = Device.substr(4);
    if (Device.size() < 2 || Device[1] != L':')
        return false;
    Device = L"\\\\.\\" + Device.substr(0, 2);
    const HANDLE Volume =
        CreateFileW(Device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (Volume == INVALID_HANDLE_VALUE)
        return false;
    STORAGE_PROPERTY_QUERY Query{};
    Query.PropertyId = StorageDeviceSeekPenaltyProperty;
    Query.QueryType = PropertyStandardQuery;
    DEVICE_SEEK_PENALTY_DESCRIPTOR Penalty{};
    DWORD Returned = 0;
    const bool Told = DeviceIoControl(Volume, IOCTL_STORAGE_QUERY_PROPERTY, &Query, sizeof Query, &Penalty,
                                      sizeof Penalty, &Returned, nullptr)
                      && Returned >= sizeof Penalty;
    CloseHandle(Volume);
    return Told && Penalty.IncursSeekPenalty;
}

int64_t TimeResolutionNs(const std::string& Path)
{
    const std::wstring Root = VolumeRootOf(Path);
    wchar_t Name[MAX_PATH + 1] = {};
    if (Root.empty() || !GetVolumeInformationW(Root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, Name, MAX_PATH + 1))
        return 1;
    const std::wstring FileSystem = Name;
    if (FileSystem == L"FAT" || FileSystem == L"FAT32")
        return 2000000000;
    if (FileSystem == L"exFAT")
        return 10000000;
    if (FileSystem == L"CDFS" || FileSystem == L"UDF")
        return 1000000000;
    return 100; // NTFS and ReFS keep 100 ns steps
}
