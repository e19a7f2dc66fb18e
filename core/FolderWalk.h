// The rules by which a folder tree is walked for a checkfile, apart from what is done
// with the folders and files met: depth-first in the file system's order; names that
// begin with '.' and anything neither file nor folder left out; the checkfile itself
// skipped; links followed, but a folder already open on the current path not entered.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

class TFolderWalk {
public:
    // Folder is given without a trailing '/'.
    void Walk(const std::string& Folder);

protected:
    ~TFolderWalk() = default;

    // Returns whether to walk the folder's content.
    virtual bool OnFolder(const std::string& Path, std::string_view Name) = 0;
    virtual void OnFile(const std::string& Path, std::string_view Name) = 0;
    // A folder whose listing cannot be read (ErrorNumber from the system), so that its
    // files are not left out unnoticed.
    virtual void OnUnreadableFolder(const std::string& Path, int ErrorNumber) = 0;
    // After every entry of Folder that is not left out, "." and ".." included; false
    // stops the walk of Folder.
    virtual bool AfterEntry(const std::string& Folder) = 0;
    // Files that OnFile will meet next in this folder, for walkers that work ahead;
    // asked while WantsUpcoming, never past a folder not yet walked.
    virtual bool WantsUpcoming() { return false; }
    virtual void OnUpcomingFile(const std::string&, std::string_view) {}

private:
    enum class TKind { Unknown, File, Folder, Skipped };
    struct TEntry {
        std::string Name;
        unsigned char Type;
        TKind Kind = TKind::Unknown;
    };

    TKind KindOf(const std::string& Folder, TEntry& Entry) const;
    void AnnounceUpcoming(const std::string& Folder, std::vector<TEntry>& Entries, std::size_t Next,
                          std::size_t& Announced);
    bool IsOpen(dev_t Device, ino_t Inode) const;

    // Device and inode of every folder open on the current path, against link loops.
    std::vector<std::pair<dev_t, ino_t>> OpenFolders;
};

// Every file the walk meets under Folder (given without a trailing '/'), in walk order,
// without hashing anything. The walk stops at the first entry after KeepGoing, if
// given, returns false.
void ForEachWalkedFile(const std::string& Folder, const std::function<void(const std::string& Path)>& OnFile,
                       const std::function<bool()>& KeepGoing = {});
