// The default number of jobs: which storage reads best one file at a time, through a fake
// device tree; which files count as in memory, through a fake page cache and the real one.
#include "core/StorageKind.h"

#include "TestFiles.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The kernel's name of the block device under Path ("8:1"), empty where there is none.
std::string DeviceNumberOf(const std::string& Path)
{
    // Major number 0 is what Linux gives file systems without a block device of their own, such as
    // tmpfs, so it counts as none, as a failed stat does.
    struct stat Status {};
    if (stat(Path.c_str(), &Status) != 0 || major(Status.st_dev) == 0)
        return {};
    return std::to_string(major(Status.st_dev)) + ":" + std::to_string(minor(Status.st_dev));
}

// A fake device tree: disks under devices/ with the files the kernel shows for them.
class TFakeDeviceTree {
public:
    const std::string& Root() const { return FRoot.Path(); }

    // Rotational null: no queue/rotational; empty vendor or model: no such file.
    std::string Disk(const std::string& Name, const char* Rotational, const std::string& Vendor = "",
                     const std::string& Model = "") const
    {
        // The folder is made even when no attribute file follows, so an optical drive built with a
        // null Rotational still gives Holds a folder to link to.
        const std::string Folder = FRoot.MakeFolder("devices/" + Name);
        if (Rotational)
            WriteFile(Folder + "/queue/rotational", std::string(Rotational) + "\n");
        if (!Vendor.empty())
            WriteFile(Folder + "/device/vendor", Vendor + "\n");
        if (!Model.empty())
            WriteFile(Folder + "/device/model", Model + "\n");
        return Folder;
    }
    static std::string Partition(const std::string& Disk, const std::string& Name)
    {
        // The partition's folder lies inside its disk's and gets no queue or device folder: for
        // sda1 the flag and the names are found only one level up, in sda.
        WriteFile(Disk + "/" + Name + "/partition", "1\n");
        return Disk + "/" + Name;
    }
    // Upper is built on Lower (a logical volume on a partition, a RAID on its disks).
    static void Stack(const std::string& Upper, const std::string& Lower)
    {
        // An existing slaves folder is no error, so Stack can be called again for the same Upper,
        // as the RAID case does.
        fs::create_directories(Upper + "/slaves");
        // The link takes the last part of Lower as its name: stacking md0 on vdb and then on sdb
        // gives slaves/vdb and slaves/sdb.
        fs::create_directory_symlink(Lower, Upper + "/slaves/" + fs::path(Lower).filename().string());
    }
    // The file system with the device number Number lives on Device.
    void Holds(const std::string& Device, const std::string& Number) const
    {
        // Device must not be empty, and a tree takes each Number once: a second link of the same
        // name would throw.
        FRoot.MakeFolder("dev/block");
        fs::create_directory_symlink(Device, FRoot.Path("dev/block/" + Number));
    }

private:
    static void WriteFile(const std::string& Path, const std::string& Content)
    {
        // Creates the queue, device or partition folder along with the first file in it.
        fs::create_directories(fs::path(Path).parent_path());
        WriteBytes(Path, Content);
    }
    TTempFolder FRoot;
};

// Build is a plain function pointer, so the lambdas in the table must not capture anything; all
// they need comes through Tree.
struct TStorageCase {
    const char* Name;
    // Builds the devices and gives the one that holds the data, empty for none.
    std::string (*Build)(const TFakeDeviceTree& Tree);
    bool OneAtATime;
};

// The cases set the kernel's rotational flag against what the names say. A flag of 1 is not
// believed for virtual disks, while an optical drive reads one at a time with the flag or without.
// Vendors such as "ATA     " and the models are padded to 8 and 16 characters, as SCSI devices
// report them. Two virtual disks share the vendor "ATA" with the real spinning one, so only the
// model tells them apart.
const TStorageCase StorageCases[] = {
    {"solid-state disk", [](const TFakeDeviceTree& T) { return T.Disk("nvme0n1", "0"); }, false},
    {"spinning disk", [](const TFakeDeviceTree& T) { return T.Disk("sda", "1", "ATA     ", "WDC WD40EFRX-68N"); },
     true},
    {"partition of a spinning disk", [](const TFakeDeviceTree& T) { return T.Partition(T.Disk("sda", "1"), "sda1"); },
     true},
    {"partition of a solid-state disk",
     [](const TFakeDeviceTree& T) { return T.Partition(T.Disk("nvme0n1", "0"), "nvme0n1p1"); }, false},
    {"optical drive", [](const TFakeDeviceTree& T) { return T.Disk("sr0", nullptr); }, true},
    {"optical drive of a hypervisor",
     [](const TFakeDeviceTree& T) { return T.Disk("sr0", "1", "QEMU    ", "QEMU DVD-ROM    "); }, true},
    {"virtio disk that says it spins", [](const TFakeDeviceTree& T) { return T.Disk("vda", "1", "0x1af4"); }, false},
    {"partition of a virtio disk that says it spins",
     [](const TFakeDeviceTree& T) { return T.Partition(T.Disk("vdb", "1"), "vdb1"); }, false},
    {"Xen disk that says it spins", [](const TFakeDeviceTree& T) { return T.Disk("xvda", "1"); }, false},
    {"VMware disk", [](const TFakeDeviceTree& T) { return T.Disk("sda", "1", "VMware  ", "Virtual disk    "); }, false},
    {"Hyper-V disk", [](const TFakeDeviceTree& T) { return T.Disk("sdb", "1", "Msft    ", "Virtual Disk    "); },
     false},
    {"Hyper-V IDE disk", [](const TFakeDeviceTree& T) { return T.Disk("sda", "1", "ATA     ", "Virtual HD      "); },
     false},
    {"QEMU disk", [](const TFakeDeviceTree& T) { return T.Disk("sda", "1", "QEMU    ", "QEMU HARDDISK   "); }, false},
    {"VirtualBox disk", [](const TFakeDeviceTree& T) { return T.Disk("sda", "1", "ATA     ", "VBOX HARDDISK   "); },
     false},
    {"logical volume on a virtio disk that says it spins",
     [](const TFakeDeviceTree& T) {
         // The volume's own flag says 1, yet the answer must come from below: slaves/vda2 leads to
         // a partition, and its parent vda is a virtio disk.
         const std::string Volume = T.Disk("dm-0", "1");
         T.Stack(Volume, T.Partition(T.Disk("vda", "1"), "vda2"));
         return Volume;
     },
     false},
    {"logical volume that says it does not spin, on a spinning disk",
     [](const TFakeDeviceTree& T) {
         // The reverse of the case before: the volume says 0, but sda under its partition spins,
         // so the expected answer is true.
         const std::string Volume = T.Disk("dm-1", "0");
         T.Stack(Volume, T.Partition(T.Disk("sda", "1"), "sda3"));
         return Volume;
     },
     true},
    {"RAID over a virtio disk and a spinning one",
     [](const TFakeDeviceTree& T) {
         // One spinning disk among those below is enough for true, even beside a virtio disk.
         const std::string Raid = T.Disk("md0", "1");
         T.Stack(Raid, T.Disk("vdb", "1"));
         T.Stack(Raid, T.Disk("sdb", "1"));
         return Raid;
     },
     true},
    {"device the tree does not know", [](const TFakeDeviceTree&) { return std::string(); }, false},
};

TEST(StorageKindTest, FollowsTheDisksQueueNameAndModel)
{
    TTempFolder Data;
    // The function tested gets a real path and a fake tree, so the tree must list the real device
    // number of that path for the two to meet.
    const std::string Number = DeviceNumberOf(Data.Path());
    if (Number.empty())
        GTEST_SKIP() << "the temporary folder has no block device";
    for (const TStorageCase& Case : StorageCases) {
        SCOPED_TRACE(Case.Name);
        // A new tree for each case, because the cases reuse names such as sda and all link the
        // same device number.
        TFakeDeviceTree Tree;
        const std::string Device = Case.Build(Tree);
        // With no device, dev/block is not even made; the expected answer for unknown storage is
        // false.
        if (!Device.empty())
            Tree.Holds(Device, Number);
        EXPECT_EQ(ReadsBestOneFileAtATime(Data.Path(), Tree.Root()), Case.OneAtATime);
    }
}

// A page cache that answers Answer for every file and keeps the names asked.
struct TFakeCache {
    explicit TFakeCache(TResidency Given = TResidency::InMemory) : Answer(Given) {}

    TResidency Answer;
    // A set, so that the order of the sample does not matter and a file asked twice counts once.
    std::set<std::string> Asked;

    TResidencyProbe Probe()
    {
        // The probe points back to this object, which must therefore stay in place for as long as
        // the probe is used.
        return [this](const std::string& File) {
            Asked.insert(File);
            return Answer;
        };
    }
};

TEST(StorageKindTest, SamplesTheFilesTheWalkWouldHash)
{
    TTempFolder Tree;
    const std::string Kept = Tree.Make("a.dat", "a");
    const std::string Below = Tree.Make("sub/b.dat", "b");
    // None of the next three files may be asked: a hidden file, a visible name inside a hidden
    // folder, and the checkfile of the program's own name. Another list, list.md5, is an ordinary
    // file to the walk.
    Tree.Make(".hidden.dat", "h");
    Tree.Make(".hidden/c.dat", "c");
    Tree.Make("VLOOM-sums.MD5", "list");
    Tree.Make("list.md5", "list");
    // A pipe is no regular file, so it must be missing from the names asked.
    ASSERT_EQ(mkfifo(Tree.Path("pipe").c_str(), 0600), 0);

    TFakeCache Made;
    EXPECT_EQ(SampleResidency(Tree.Path(), Made.Probe()), TResidency::InMemory);
    EXPECT_EQ(Made.Asked, (std::set<std::string>{Kept, Below, Tree.Path("list.md5")}));

    // Checking list.md5 hashes what it names, not itself.
    TFakeCache Checked;
    // The list's content names no file here, so the names expected are those of the folder around
    // it, without the list itself.
    EXPECT_EQ(SampleResidency(Tree.Path("list.md5"), Checked.Probe()), TResidency::InMemory);
    EXPECT_EQ(Checked.Asked, (std::set<std::string>{Kept, Below}));
}

TEST(StorageKindTest, InMemoryOnlyWhenEveryFileAskedIs)
{
    TTempFolder Tree;
    // Forty files, ten in each of the folders 0 to 3; index 5, for example, becomes 1/f5.
    for (int Index = 0; Index < 40; ++Index)
        Tree.Make(std::to_string(Index % 4) + "/f" + std::to_string(Index), "data");

    for (const TResidency Answer : {TResidency::OnStorage, TResidency::Unknown}) {
        TFakeCache Cache{Answer};
        EXPECT_EQ(SampleResidency(Tree.Path(), Cache.Probe()), Answer);
        // The count is held to one for OnStorage alone, where the first answer settles the result;
        // for Unknown only the result is checked.
        if (Answer == TResidency::OnStorage) {
            EXPECT_EQ(Cache.Asked.size(), 1u) << "a cold disk is asked once";
        }
    }
    TFakeCache Warm;
    EXPECT_EQ(SampleResidency(Tree.Path(), Warm.Probe()), TResidency::InMemory);
    EXPECT_GT(Warm.Asked.size(), 1u);
    EXPECT_LT(Warm.Asked.size(), 40u) << "a sample, not a walk of the tree";

    // Warm files until one on storage: the sample says no.
    int Left = 3;
    // Left goes from 3 to 2 and 1, which answer InMemory, then to 0, which answers OnStorage. The
    // sample must thus ask at least three files and let one cold file outweigh the warm ones
    // before it.
    EXPECT_EQ(SampleResidency(
                  Tree.Path(),
                  [&Left](const std::string&) { return --Left > 0 ? TResidency::InMemory : TResidency::OnStorage; }),
              TResidency::OnStorage);

    // Without a file to ask, the result must be Unknown, although this cache would have answered
    // InMemory.
    TTempFolder Empty;
    TFakeCache Nothing;
    EXPECT_EQ(SampleResidency(Empty.Path(), Nothing.Probe()), TResidency::Unknown);
    EXPECT_EQ(SampleResidency(Empty.Path("missing"), Nothing.Probe()), TResidency::Unknown);
    EXPECT_TRUE(Nothing.Asked.empty());
}

TEST(StorageKindTest, DefaultJobsFollowTheCacheThenTheStorage)
{
    TTempFolder Data;
    // A single file, so that the sample asks exactly one name in each case below.
    Data.Make("a.dat", "a");
    const std::string Number = DeviceNumberOf(Data.Path());
    if (Number.empty())
        GTEST_SKIP() << "the temporary folder has no block device";
    struct TCase {
        const char* Name;
        const char* Disk;
        const char* Rotational;
        TResidency Answer;
        unsigned Jobs;
    };
    // Files in memory give one job per processor, here 4, on any of these disks. Cold files give
    // StorageReadsInFlight, or 1 where the disk spins. When the cache cannot tell, a spinning disk
    // still gets 1 and the virtio disk gets the processors' 4.
    const TCase Cases[] = {
        {"solid-state disk, cold", "nvme0n1", "0", TResidency::OnStorage, StorageReadsInFlight},
        {"solid-state disk, warm", "nvme0n1", "0", TResidency::InMemory, 4},
        {"virtio disk that says it spins, cold", "vda", "1", TResidency::OnStorage, StorageReadsInFlight},
        {"virtio disk whose files cannot tell", "vda", "1", TResidency::Unknown, 4},
        {"spinning disk, cold", "sda", "1", TResidency::OnStorage, 1},
        {"spinning disk, warm", "sda", "1", TResidency::InMemory, 4},
        {"spinning disk whose files cannot tell", "sda", "1", TResidency::Unknown, 1},
        {"optical drive, warm", "sr0", nullptr, TResidency::InMemory, 4},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFakeDeviceTree Tree;
        Tree.Holds(Tree.Disk(Case.Disk, Case.Rotational), Number);
        TFakeCache Cache{Case.Answer};
        // A fixed processor count keeps the expected jobs independent of the machine that runs the
        // test.
        const TStorageProbe Probe{.SysRoot = Tree.Root(), .Residency = Cache.Probe(), .Processors = 4};
        EXPECT_EQ(DefaultJobsFor(Data.Path(), Probe), Case.Jobs);
        // The cache is asked in every case, whatever the disk, since warm files override the
        // storage.
        EXPECT_EQ(Cache.Asked.size(), 1u);
    }
}

TEST(StorageKindTest, ResidencyOfFilesThatCannotTell)
{
    TTempFolder Folder;
    // No writer ever opens this pipe, so a blocking open for reading would hang the test.
    ASSERT_EQ(mkfifo(Folder.Path("pipe").c_str(), 0600), 0);
    EXPECT_EQ(FileResidency(Folder.Make("empty", "")), TResidency::Unknown);
    EXPECT_EQ(FileResidency(Folder.Path()), TResidency::Unknown);
    EXPECT_EQ(FileResidency(Folder.Path("pipe")), TResidency::Unknown) << "opened without waiting for a writer";
    EXPECT_EQ(FileResidency(Folder.Path("missing")), TResidency::Unknown);
}

// Whether any page of File is in the page cache, by mapping it (the owner's answer is true).
bool AnyPageCached(const std::string& File, std::size_t Size)
{
    // If this fails, the descriptor of -1 makes mmap fail as well, and the answer is false.
    const int Descriptor = open(File.c_str(), O_RDONLY | O_CLOEXEC);
    // Mapping alone reads nothing in, so the question does not change the answer; reading the file
    // would. Size must not be 0, which mmap refuses.
    void* Mapping = mmap(nullptr, Size, PROT_READ, MAP_SHARED, Descriptor, 0);
    // The mapping stays valid after its descriptor is closed.
    close(Descriptor);
    // Rounded up, because mincore writes one byte for each page begun: with pages of 4096 bytes,
    // 262144 bytes give 64 and one byte more gives 65.
    const std::size_t Pages =
        (Size + static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) - 1) / static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> Resident(Pages);
    // Only the lowest bit of each byte says whether the page is resident; the others are reserved.
    const bool Cached =
        Mapping != MAP_FAILED && mincore(Mapping, Size, Resident.data()) == 0
        && std::any_of(Resident.begin(), Resident.end(), [](unsigned char Page) { return (Page & 1) != 0; });
    if (Mapping != MAP_FAILED)
        munmap(Mapping, Size);
    return Cached;
}

TEST(StorageKindTest, ResidencyOfAFileReadAndOfOneDropped)
{
    TTempFolder Folder;
    const std::string Content(256 * 1024, 'x');
    const std::string File = Folder.Make("data", Content);
    // Reading the whole file brings its pages into the cache before the first question.
    ASSERT_EQ(ReadBytes(File), Content);
    const TResidency Read = FileResidency(File);
    if (Read == TResidency::Unknown)
        GTEST_SKIP() << "the temporary folder's file system cannot read without waiting";
    EXPECT_EQ(Read, TResidency::InMemory);

    const int Descriptor = open(File.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(Descriptor, 0);
    // Dirty pages are not dropped by the advice below, so they must be written out first.
    fsync(Descriptor);
    // A length of 0 means up to the end of the file. This is only advice, so AnyPageCached checks
    // afterwards whether the pages have really gone.
    posix_fadvise(Descriptor, 0, 0, POSIX_FADV_DONTNEED);
    close(Descriptor);
    if (AnyPageCached(File, Content.size()))
        GTEST_SKIP() << "the temporary folder's file system keeps its pages in memory";
    EXPECT_EQ(FileResidency(File), TResidency::OnStorage);
}

} // namespace
