// Answers FUSE's calls from a map of nodes keyed by path, which AddFile and AddFolder fill and
// Mount then puts behind a real folder. A thread of its own runs the FUSE loop, whose worker
// threads look nodes up without a lock, so the tree must be complete before Mount. FLock guards
// just the count of reads, which Read raises and WaitForReads waits on. The version macro has to
// come before fuse.h, which chooses its callback signatures by it.
#define FUSE_USE_VERSION 312
#include "FaultFs.h"

#include <fuse.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sched.h>
#include <string_view>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// A new node is an empty file until IsFolder is set; after that File is ignored. Names keeps the
// order in which entries were added, and listings follow it.
struct TFaultFs::TNode {
    bool IsFolder = false;
    TFaultFile File;
    TFaultFolder Folder;
    std::vector<std::string> Names; // a folder's entries
};

// The callbacks FUSE makes, each finding the file system through its context.
struct TFaultFsCalls {
    static TFaultFs& Fs() { return *static_cast<TFaultFs*>(fuse_get_context()->private_data); }

    // What Init returns replaces the context's private_data, so it must hand back the same object
    // or Fs() would fail in every later callback.
    static void* Init(fuse_conn_info*, fuse_config* Config)
    {
        // With the page cache bypassed, the kernel does not cut reads at the size GetAttr claims;
        // a file that shows 0 bytes could otherwise not be read at all.
        Config->direct_io = 1;
        // Zero timeouts make the kernel ask again at each stat, so that a moved modification time
        // is seen.
        Config->attr_timeout = 0;
        Config->entry_timeout = 0;
        Config->negative_timeout = 0;
        return &Fs();
    }

    static int GetAttr(const char* Path, struct stat* Status, fuse_file_info*)
    {
        const TFaultFs::TNode* Node = Fs().Find(Path);
        if (Node == nullptr)
            return -ENOENT;
        *Status = {};
        Status->st_nlink = 1;
        Status->st_mtim = {1'700'000'000, 0};
        if (Node->IsFolder) {
            Status->st_mode = S_IFDIR | 0755;
            return 0;
        }
        // The count of reads becomes the nanoseconds of the time, so a stat before a read and one
        // after it differ: 3 reads in, the time ends in 3 ns. Reads of other files count too. The
        // remainder keeps the field below one second.
        if (Node->File.ChangesWhenRead) {
            std::lock_guard<std::mutex> Guard(Fs().FLock);
            Status->st_mtim.tv_nsec = static_cast<long>(Fs().FReadsStarted % 1'000'000'000);
        }
        Status->st_mode = S_IFREG | 0644;
        Status->st_size =
            Node->File.ShownSize >= 0 ? Node->File.ShownSize : static_cast<off_t>(Node->File.Contents.size());
        return 0;
    }

    static int Open(const char* Path, fuse_file_info*)
    {
        const TFaultFs::TNode* Node = Fs().Find(Path);
        if (Node == nullptr)
            return -ENOENT;
        return Node->File.FailOpen ? -EIO : 0;
    }

    static int Read(const char* Path, char* Buffer, size_t Size, off_t Offset, fuse_file_info*)
    {
        // The read is counted before the delay, so WaitForReads returns while it is still pending.
        // The lock is dropped before the sleep, which lets other reads sleep at the same time.
        TFaultFs& Self = Fs();
        {
            std::lock_guard<std::mutex> Guard(Self.FLock);
            ++Self.FReadsStarted;
        }
        Self.FReadStarted.notify_all();
        std::this_thread::sleep_for(Self.FReadDelay.load());
        const TFaultFs::TNode* Node = Self.Find(Path);
        if (Node == nullptr)
            return -ENOENT;
        const TFaultFile& File = Node->File;
        // The range asked for decides, not the bytes present: with FailReadsAt 100000, 65536 bytes
        // at 0 succeed, but the same size at 65536 would reach 131072 and fails whole.
        if (File.FailReadsAt >= 0 && Offset + static_cast<off_t>(Size) > File.FailReadsAt)
            return -EIO;
        // Clamping the start keeps the subtraction below from wrapping; an offset at or past the
        // end gives a count of 0, which is the end of the file.
        const auto Start = std::min(static_cast<size_t>(Offset), File.Contents.size());
        const size_t Count = std::min(Size, File.Contents.size() - Start);
        std::memcpy(Buffer, File.Contents.data() + Start, Count);
        return static_cast<int>(Count);
    }

    // Entries carry their position, so that a listing is read over several calls and can
    // fail part way.
    static int ReadDir(const char* Path, void* Buffer, fuse_fill_dir_t Fill, off_t Offset, fuse_file_info*,
                       fuse_readdir_flags)
    {
        const TFaultFs::TNode* Node = Fs().Find(Path);
        if (Node == nullptr || !Node->IsFolder)
            return -ENOTDIR;
        std::vector<std::string> Names = {".", ".."};
        Names.insert(Names.end(), Node->Names.begin(), Node->Names.end());
        const int FailAfter = Node->Folder.FailListingAfter;
        // With a limit of 3, the first call yields ".", ".." and one name, and the next, at offset
        // 3, fails. A limit of 0 fails the first call.
        if (FailAfter >= 0 && Offset >= FailAfter)
            return -EIO;
        const auto End = FailAfter >= 0 ? std::min<size_t>(Names.size(), static_cast<size_t>(FailAfter)) : Names.size();
        for (auto Index = static_cast<size_t>(Offset); Index < End; ++Index) {
            // The offset given with an entry is where the next call resumes, hence Index + 1. A
            // nonzero result means that the buffer is full and this entry was not taken.
            if (Fill(Buffer, Names[Index].c_str(), nullptr, static_cast<off_t>(Index + 1), fuse_fill_dir_flags{}) != 0)
                break;
        }
        return 0;
    }
};

// The root must exist from the start: it is where the recursion in AddNode stops.
TFaultFs::TFaultFs()
{
    FNodes["/"].IsFolder = true;
}

TFaultFs::~TFaultFs()
{
    if (FFuse == nullptr)
        return;
    fuse_exit(FFuse);
    // Detaches at once; the loop ends once nothing holds the file system open any more.
    fuse_unmount(FFuse);
    // The loop still uses FFuse until it returns, so the join comes before fuse_destroy.
    FLoop.join();
    fuse_destroy(FFuse);
    std::filesystem::remove(FRoot);
}

namespace {

// The path from the root of Relative, and that of its folder.
std::string Below(std::string_view Relative)
{
    std::string Path(1, '/');
    return Path.append(Relative);
}

std::string FolderOf(const std::string& Path)
{
    const std::size_t Slash = Path.rfind('/');
    return Slash == 0 ? std::string(1, '/') : Path.substr(0, Slash);
}

} // namespace

// Works upwards first: "/cut/a" makes "/cut", which is entered in the root, and then enters "a" in
// "/cut". Returning early for a known path keeps a name from being listed twice.
void TFaultFs::AddNode(const std::string& Path)
{
    if (FNodes.count(Path) != 0)
        return;
    const std::string Parent = FolderOf(Path);
    AddNode(Parent);
    FNodes[Parent].IsFolder = true;
    FNodes[Parent].Names.push_back(Path.substr(Path.rfind('/') + 1));
    FNodes[Path];
}

void TFaultFs::AddFolder(const std::string& Relative, TFaultFolder Folder)
{
    const std::string Path = Below(Relative);
    AddNode(Path);
    FNodes[Path].IsFolder = true;
    FNodes[Path].Folder = Folder;
}

void TFaultFs::AddFile(const std::string& Relative, TFaultFile File)
{
    const std::string Path = Below(Relative);
    AddNode(Path);
    FNodes[Path].File = std::move(File);
}

const TFaultFs::TNode* TFaultFs::Find(const char* Path) const
{
    const auto Found = FNodes.find(Path);
    return Found == FNodes.end() ? nullptr : &Found->second;
}

bool TFaultFs::Mount(std::string& Why)
{
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
        Why = "/dev/fuse is not available: " + std::string(std::strerror(errno));
        return false;
    }
    // In a mount namespace of the process's own where it may have one, so that a test
    // that dies before unmounting leaves no mount behind; its children share it.
    static std::once_flag Unshared;
    std::call_once(Unshared, [] {
        // Without the private flag on the whole tree, mounts made here could still spread to the
        // namespace left behind. If unshare is refused, the mount is made in the shared one.
        if (unshare(CLONE_NEWNS) == 0)
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    });
    std::string Template = (std::filesystem::temp_directory_path() / "veriloom-faultfs-XXXXXX").string();
    if (mkdtemp(Template.data()) == nullptr) {
        Why = "no folder to mount on";
        return false;
    }
    static const fuse_operations Operations = [] {
        fuse_operations Calls{};
        Calls.init = TFaultFsCalls::Init;
        Calls.getattr = TFaultFsCalls::GetAttr;
        Calls.open = TFaultFsCalls::Open;
        Calls.read = TFaultFsCalls::Read;
        Calls.readdir = TFaultFsCalls::ReadDir;
        return Calls;
    }();
    char Name[] = "veriloom-faultfs";
    char* Argv[] = {Name, nullptr};
    fuse_args Arguments = FUSE_ARGS_INIT(1, Argv);
    FFuse = fuse_new(&Arguments, &Operations, sizeof Operations, this);
    // fuse_new adds options of its own, which leaves the arguments allocated.
    fuse_opt_free_args(&Arguments);
    if (FFuse == nullptr || fuse_mount(FFuse, Template.c_str()) != 0) {
        if (FFuse != nullptr)
            fuse_destroy(FFuse);
        // A null FFuse tells the destructor that there is no loop to join and nothing to unmount.
        FFuse = nullptr;
        std::filesystem::remove(Template);
        Why = "FUSE cannot mount here";
        return false;
    }
    FRoot = Template;
    FLoop = std::thread([this] {
        fuse_loop_config* Config = fuse_loop_cfg_create();
        // Reads in flight together are answered together, as a device would.
        fuse_loop_cfg_set_max_threads(Config, 64);
        fuse_loop_cfg_set_idle_threads(Config, 64);
        fuse_loop_mt(FFuse, Config);
        fuse_loop_cfg_destroy(Config);
    });
    return true;
}

void TFaultFs::WaitForReads(uint64_t Count)
{
    std::unique_lock<std::mutex> Guard(FLock);
    // The count runs over all files since the object was made, so a number already reached returns
    // at once.
    FReadStarted.wait(Guard, [&] { return FReadsStarted >= Count; });
}
