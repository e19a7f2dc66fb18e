#include "hash/ReadOrder.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <new>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

struct TReadPlace {
    unsigned Index;
    // Compared in this order.
    bool Unknown; // the file could not be looked at
    uint64_t Device;
    bool Unplaced; // ordered by inode rather than by place
    uint64_t Key;  // the place or the inode number

    auto Rank() const { return std::tie(Unknown, Device, Unplaced, Key); }
};

} // namespace

std::optional<uint64_t> FirstExtentOffset(const std::string& FileName)
{
    int Descriptor;
    do
        Descriptor = open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (Descriptor < 0 && errno == EINTR);
    if (Descriptor < 0)
        return std::nullopt;
    // The map and room for the one extent asked for, which the kernel writes after it.
    alignas(fiemap) unsigned char Request[sizeof(fiemap) + sizeof(fiemap_extent)] = {};
    auto* Map = new (Request) fiemap{};
    Map->fm_length = FIEMAP_MAX_OFFSET;
    Map->fm_extent_count = 1;
    struct stat Status {};
    const bool Asked =
        fstat(Descriptor, &Status) == 0 && S_ISREG(Status.st_mode) && ioctl(Descriptor, FS_IOC_FIEMAP, Map) == 0;
    close(Descriptor);
    if (!Asked || Map->fm_mapped_extents == 0 || (Map->fm_extents[0].fe_flags & FIEMAP_EXTENT_UNKNOWN) != 0)
        return std::nullopt;
    return Map->fm_extents[0].fe_physical;
}

std::vector<unsigned> ReadOrder(const std::vector<std::string>& FileNames, const TPlaceLookup& Place)
{
    std::vector<TReadPlace> Places;
    Places.reserve(FileNames.size());
    for (unsigned Index = 0; Index < FileNames.size(); ++Index) {
        struct stat Status {};
        if (stat(FileNames[Index].c_str(), &Status) != 0) {
            Places.push_back({Index, true, 0, true, 0});
            continue;
        }
        const std::optional<uint64_t> Offset = S_ISREG(Status.st_mode) ? Place(FileNames[Index]) : std::nullopt;
        Places.push_back({Index, false, Status.st_dev, !Offset, Offset.value_or(Status.st_ino)});
    }
    std::stable_sort(Places.begin(), Places.end(),
                     [](const TReadPlace& Left, const TReadPlace& Right) { return Left.Rank() < Right.Rank(); });
    std::vector<unsigned> Order;
    Order.reserve(Places.size());
    for (const TReadPlace& File : Places)
        Order.push_back(File.Index);
    return Order;
}
