#include "StorageKind.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>

namespace {

bool FileSaysOne(const std::filesystem::path& Path)
{
    std::ifstream File(Path);
    char First = 0;
    return File.get(First) && First == '1';
}

} // namespace

bool ReadsBestOneFileAtATime(const std::string& Path, const std::string& SysRoot)
{
    struct stat Status {};
    if (stat(Path.c_str(), &Status) != 0 || major(Status.st_dev) == 0)
        return false; // memory-backed or virtual file systems have no block device
    std::error_code Error;
    std::filesystem::path Device = std::filesystem::canonical(
        SysRoot + "/dev/block/" + std::to_string(major(Status.st_dev)) + ":" + std::to_string(minor(Status.st_dev)),
        Error);
    if (Error)
        return false;
    // A partition's queue belongs to the disk that holds it.
    if (std::filesystem::exists(Device / "partition"))
        Device = Device.parent_path();
    return Device.filename().string().starts_with("sr") || FileSaysOne(Device / "queue" / "rotational");
}

unsigned DefaultJobsFor(const std::string& Path)
{
    if (ReadsBestOneFileAtATime(Path))
        return 1;
    return std::max(1u, std::thread::hardware_concurrency());
}
