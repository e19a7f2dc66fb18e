// The rules by which a folder tree is walked for a checkfile, apart from what is done
// with the folders and files met: depth-first in the file system's order; names that
// begin with '.' and anything neither file nor folder left out; the checkfile itself
// skipped; links followed, but within one walk a folder (device and inode) entered at
// most once, so that neither a loop nor a web of links makes the walk endless or explode.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TFolderWalk {
public:
    // Folder is normalised (NormalisedFolder): "/" walks the root, with paths "/etc".
    void Walk(const std::string& Folder);

protected:
    ~TFolderWalk() = default;

    // Returns whether to walk the folder's content: EntersFolder(Name) unless the walk
    // is to stop.
    virtual bool OnFolder(const std::string& Path, std::string_view Name) = 0;
    virtual void OnFile(const std::string& Path, std::string_view Name) = 0;
    // A folder whose listing cannot be read (ErrorNumber from the system), so that its
    // files are not left out unnoticed.
    virtual void OnUnreadableFolder(const std::string& Path, int ErrorNumber) = 0;
    // After every entry of Folder that is not left out, "." and ".." included; false
    // stops the walk of Folder.
    virtual bool AfterEntry(const std::string& Folder) = 0;
    // For walkers that work ahead: the files OnFile will meet next, in its order and
    // across folders, each announced once and only before OnFile meets it, while
    // WantsUpcoming. The folders they lie in are listed ahead then, and the walk uses
    // those listings when it gets there.
    virtual bool WantsUpcoming() { return false; }
    virtual void OnUpcomingFile(const std::string&, std::string_view) {}
    // Whether OnFolder will let the walk into a folder of that name, for the files ahead.
    virtual bool EntersFolder(std::string_view) { return true; }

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
    using TEnteredFolders = std::unordered_set<TFolderId, TFolderIdHash>;

    // A folder's listing as read once, shared by the walk and the look ahead so that
    // both take the same decisions.
    struct TListing {
        int Error = 0; // why it could not be read
        TFolderId Id{};
        std::vector<TEntry> Entries;
    };
    using TListingPtr = std::shared_ptr<TListing>;
    struct TAheadFrame {
        std::string Folder;
        TListingPtr Listing;
        std::size_t Next = 0;
    };

    static TListingPtr ReadListing(const std::string& Folder);
    TListingPtr TakeListing(const std::string& Folder);
    void WalkFolder(const std::string& Folder);
    TKind KindOf(const std::string& Folder, TEntry& Entry) const;
    void AnnounceUpcoming();
    bool NextFileAhead(std::string& Path, std::string& Name);
    void EnterAhead(const std::string& Folder, TListingPtr Listing);

    // Every folder entered so far in this walk; a later path to one of them is not entered.
    TEnteredFolders FEnteredFolders;
    // The look ahead: its folders from the top, the folders it entered, the listings it
    // read that the walk has not taken yet, and the files it and the walk have met.
    std::vector<TAheadFrame> FAhead;
    TEnteredFolders FAheadEntered;
    std::unordered_map<std::string, TListingPtr> FAheadListings;
    uint64_t FFilesAhead = 0;
    uint64_t FFilesMet = 0;
};

// Every file the walk meets under Folder (normalised), in walk order, without hashing
// anything. KeepGoing, if given, is asked before each folder is entered and after each
// entry; false ends the walk there.
void ForEachWalkedFile(const std::string& Folder, const std::function<void(const std::string& Path)>& OnFile,
                       const std::function<bool()>& KeepGoing = {});
