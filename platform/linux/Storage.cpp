#include "platform/Storage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string FirstLine(const fs::path& Path)
{
    std::ifstream File(Path);
    std::string Line;
    std::getline(File, Line);
    return Line;
}

// The disk a block device belongs to: a partition's queue and model are its disk's.
fs::path DiskOf(const fs::path& Device)
{
    return fs::exists(Device / "partition") ? Device.parent_path() : Device;
}

// Disks that a hypervisor shows: virtio and Xen by their names, the SCSI and ATA disks
// of Hyper-V, VMware, QEMU, VirtualBox and Google's cloud by their vendor or model.
bool IsVirtualDisk(const fs::path& Disk)
{
    const std::string Name = Disk.filename().string();
    if (Name.starts_with("vd") || Name.starts_with("xvd"))
        return true;
    std::string Label = FirstLine(Disk / "device" / "vendor") + ' ' + FirstLine(Disk / "device" / "model");
    std::transform(Label.begin(), Label.end(), Label.begin(),
                   [](unsigned char Letter) { return static_cast<char>(std::tolower(Letter)); });
    static constexpr std::array Marks{"virtual", "vmware", "qemu", "vbox", "msft", "persistentdisk"};
    return std::any_of(Marks.begin(), Marks.end(),
                       [&Label](const char* Mark) { return Label.find(Mark) != std::string::npos; });
}

bool DiskReadsBestOneFileAtATime(const fs::path& Disk, int Depth)
{
    if (Disk.filename().string().starts_with("sr"))
        return true;
    // A stacked device (a logical volume, a RAID, an encrypted disk) seeks like the worst
    // disk below it; its own flag cannot tell a virtual disk from a spinning one.
    constexpr int DeepestStack = 8;
    if (Depth < DeepestStack) {
        std::error_code Error;
        bool Stacked = false;
        bool AnyOneAtATime = false;
        for (fs::directory_iterator Lower(Disk / "slaves", Error); !Error && Lower != fs::directory_iterator();
             Lower.increment(Error)) {
            const fs::path Device = fs::canonical(Lower->path(), Error);
            if (Error)
                break;
            Stacked = true;
            AnyOneAtATime = AnyOneAtATime || DiskReadsBestOneFileAtATime(DiskOf(Device), Depth + 1);
        }
        if (Stacked)
            return AnyOneAtATime;
    }
    return !IsVirtualDisk(Disk) && FirstLine(Disk / "queue" / "rotational") == "1";
}

} // namespace

TResidency FileResidency(const std::string& File)
{
    const int Descriptor = open(File.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (Descriptor < 0)
        return TResidency::Unknown;
    TResidency Residency = TResidency::Unknown;
    struct stat Status {};
    if (fstat(Descriptor, &Status) == 0 && S_ISREG(Status.st_mode) && Status.st_size > 0) {
        Residency = TResidency::InMemory;
        for (const off_t Offset : {off_t{0}, Status.st_size - 1}) {
            char Byte = 0;
            iovec Into{&Byte, 1};
            const ssize_t Read = preadv2(Descriptor, &Into, 1, Offset, RWF_NOWAIT);
            if (Read == 1)
                continue;
            Residency = Read < 0 && errno == EAGAIN ? TResidency::OnStorage : TResidency::Unknown;
            break;
        }
    }
    close(Descriptor);
    return Residency;
}

bool ReadsBestOneFileAtATime(const std::string& Path, const std::string& SysRoot)
{
    struct stat Status {};
    if (stat(Path.c_str(), &Status) != 0 || major(Status.st_dev) == 0)
        return false; // memory-backed or virtual file systems have no block device
    std::error_code Error;
    const fs::path Device = fs::canonical(SysRoot + "/dev/block/" + std::to_string(major(Status.st_dev)) + ":"
                                              + std::to_string(minor(Status.st_dev)),
                                          Error);
    return !Error && DiskReadsBestOneFileAtATime(DiskOf(Device), 0);
}

int64_t TimeResolutionNs(const std::string& Path)
{
    struct statfs FileSystem {};
    if (statfs(Path.c_str(), &FileSystem) != 0)
        return 1;
    switch (static_cast<uint64_t>(FileSystem.f_type)) {
    case 0x4d44: // FAT
        return 2000000000;
    case 0x2011bab0: // exFAT
        return 10000000;
    case 0xff534d42: // CIFS
    case 0xfe534d42: // SMB2
    case 0x517b:     // SMB
    case 0x9660:     // ISO 9660
    case 0x15013346: // UDF
        return 1000000000;
    case 0x5346544e: // NTFS
        return 100;
    default:
        return 1;
    }
}
