// Telling spinning and optical storage from the rest, through a fake device tree.
#include "StorageKind.h"

#include "CoreTestSupport.h"
#include "TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

struct TStorageCase {
    const char* Name;
    const char* DeviceFolder; // below devices/, "" for no entry at all
    const char* Rotational;   // content of the disk's queue/rotational, null for none
    bool Partition;
    bool OneAtATime;
};

const TStorageCase Cases[] = {
    {"solid-state disk", "vda", "0", false, false},
    {"spinning disk", "sda", "1", false, true},
    {"partition of a spinning disk", "sda", "1", true, true},
    {"partition of a solid-state disk", "nvme0n1", "0", true, false},
    {"optical drive", "sr0", nullptr, false, true},
    {"device the tree does not know", "", nullptr, false, false},
};

TEST(StorageKindTest, FollowsTheDevicesQueueOrName)
{
    TTempFolder Data;
    struct stat Status {};
    ASSERT_EQ(stat(Data.Path().c_str(), &Status), 0);
    if (major(Status.st_dev) == 0)
        GTEST_SKIP() << "the temporary folder has no block device";
    const std::string Number = std::to_string(major(Status.st_dev)) + ":" + std::to_string(minor(Status.st_dev));
    for (const TStorageCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TTempFolder Sys;
        Sys.MakeFolder("dev/block");
        if (*Case.DeviceFolder) {
            const std::string Disk = Sys.MakeFolder(std::string("devices/") + Case.DeviceFolder);
            if (Case.Rotational)
                Sys.Make(std::string("devices/") + Case.DeviceFolder + "/queue/rotational", std::string(Case.Rotational) + "\n");
            std::string Target = Disk;
            if (Case.Partition) {
                Target = Sys.Make(std::string("devices/") + Case.DeviceFolder + "/part1/partition", "1\n");
                Target = std::filesystem::path(Target).parent_path();
            }
            std::filesystem::create_directory_symlink(Target, Sys.Path() + "/dev/block/" + Number);
        }
        EXPECT_EQ(ReadsBestOneFileAtATime(Data.Path(), Sys.Path()), Case.OneAtATime);
    }
}

} // namespace
