#include "FolderWalk.h"

#include "CheckfileFormat.h"
#include "ChosenFolder.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace {

bool IsDotOrDotDot(std::string_view Name)
{
    return Name == "." || Name == "..";
}

class TFileLister final : public TFolderWalk {
public:
    TFileLister(const std::function<void(const std::string&)>& OnFile, const std::function<bool()>& KeepGoing)
        : FReport(OnFile), FKeepGoing(KeepGoing)
    {
    }

private:
    bool OnFolder(const std::string&, std::string_view) override { return KeepGoing(); }
    void OnFile(const std::string& Path, std::string_view) override { FReport(Path); }
    void OnUnreadableFolder(const std::string&, int) override {}
    bool AfterEntry(const std::string&) override { return KeepGoing(); }

    bool KeepGoing() const { return !FKeepGoing || FKeepGoing(); }

    const std::function<void(const std::string&)>& FReport;
    const std::function<bool()>& FKeepGoing;
};

} // namespace

std::size_t TFolderWalk::TFolderIdHash::operator()(const TFolderId& Id) const noexcept
{
    // Inodes tell folders apart well enough; the device only separates file systems.
    return std::hash<ino_t>{}(Id.Inode) ^ (std::hash<dev_t>{}(Id.Device) << 1);
}

void TFolderWalk::Walk(const std::string& Folder)
{
    FEnteredFolders.clear();
    WalkFolder(Folder);
    FEnteredFolders = {};
}

void TFolderWalk::WalkFolder(const std::string& Folder)
{
    std::vector<TEntry> Entries;
    struct stat Status {};
    {
        // Read the whole listing first so that no folder handle stays open while
        // subfolders are walked, however deep the tree.
        std::unique_ptr<DIR, int (*)(DIR*)> Dir(opendir(Folder.c_str()), closedir);
        if (!Dir || fstat(dirfd(Dir.get()), &Status) != 0) {
            OnUnreadableFolder(Folder, errno);
            return;
        }
        if (!FEnteredFolders.insert({Status.st_dev, Status.st_ino}).second)
            return;
        while (const dirent* Entry = readdir(Dir.get()))
            Entries.push_back({Entry->d_name, Entry->d_type});
    }
    std::size_t Announced = 0;
    for (std::size_t Index = 0; Index < Entries.size(); ++Index) {
        AnnounceUpcoming(Folder, Entries, Index, Announced);
        TEntry& Entry = Entries[Index];
        if (!IsDotOrDotDot(Entry.Name)) {
            const TKind Kind = KindOf(Folder, Entry);
            if (Kind == TKind::Skipped)
                continue;
            if (Entry.Name != CheckFileName) {
                const std::string Path = PathInFolder(Folder, Entry.Name);
                if (Kind == TKind::File)
                    OnFile(Path, Entry.Name);
                else if (OnFolder(Path, Entry.Name))
                    WalkFolder(Path);
            }
        }
        if (!AfterEntry(Folder))
            break;
    }
}

TFolderWalk::TKind TFolderWalk::KindOf(const std::string& Folder, TEntry& Entry) const
{
    if (Entry.Kind != TKind::Unknown)
        return Entry.Kind;
    if (Entry.Name.front() == '.')
        return Entry.Kind = TKind::Skipped;
    unsigned char Type = Entry.Type;
    if (Type == DT_LNK || Type == DT_UNKNOWN) {
        struct stat Status {};
        const std::string Path = PathInFolder(Folder, Entry.Name);
        if (stat(Path.c_str(), &Status) != 0)
            Type = DT_UNKNOWN;
        else if (S_ISREG(Status.st_mode))
            Type = DT_REG;
        else if (S_ISDIR(Status.st_mode))
            Type = DT_DIR;
    }
    Entry.Kind = Type == DT_REG ? TKind::File : Type == DT_DIR ? TKind::Folder : TKind::Skipped;
    return Entry.Kind;
}

void TFolderWalk::AnnounceUpcoming(const std::string& Folder, std::vector<TEntry>& Entries, std::size_t Next,
                                   std::size_t& Announced)
{
    Announced = std::max(Announced, Next);
    while (Announced < Entries.size() && WantsUpcoming()) {
        TEntry& Entry = Entries[Announced];
        if (!IsDotOrDotDot(Entry.Name)) {
            const TKind Kind = KindOf(Folder, Entry);
            // Files behind a folder come only after that folder's own files.
            if (Kind == TKind::Folder)
                return;
            if (Kind == TKind::File && Entry.Name != CheckFileName)
                OnUpcomingFile(PathInFolder(Folder, Entry.Name), Entry.Name);
        }
        ++Announced;
    }
}

void ForEachWalkedFile(const std::string& Folder, const std::function<void(const std::string& Path)>& OnFile,
                       const std::function<bool()>& KeepGoing)
{
    TFileLister(OnFile, KeepGoing).Walk(Folder);
}
