// The rules by which a folder tree is walked for a checkfile, apart from what is done
// with the folders and files met: depth-first in the file system's order; names that
// begin with '.' and anything neither file nor folder left out; the checkfile itself
// skipped; links followed, but within one walk a folder (device and inode) entered at
// most once, so that neither a loop nor a web of links makes the walk endless or explode.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_set>
#include <vector>

class TFolderWalk {
public:
    // Folder is normalised (NormalisedFolder): "/" walks the root, with paths "/etc".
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

    struct TFolderId {
        dev_t Device;
        ino_t Inode;
        bool operator==(const TFolderId&) const = default;
    };
    struct TFolderIdHash {
        std::size_t operator()(const TFolderId& Id) const noexcept;
    };

    void WalkFolder(const std::string& Folder);
    TKind KindOf(const std::string& Folder, TEntry& Entry) const;
    void AnnounceUpcoming(const std::string& Folder, std::vector<TEntry>& Entries, std::size_t Next,
                          std::size_t& Announced);

    // Every folder entered so far in this walk; a later path to one of them is not entered.
    std::unordered_set<TFolderId, TFolderIdHash> FEnteredFolders;
};

// Every file the walk meets under Folder (normalised), in walk order, without hashing
// anything. KeepGoing, if given, is asked before each folder is entered and after each
// entry; false ends the walk there.
void ForEachWalkedFile(const std::string& Folder, const std::function<void(const std::string& Path)>& OnFile,
                       const std::function<bool()>& KeepGoing = {});
