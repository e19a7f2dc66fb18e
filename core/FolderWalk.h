// The rules by which a folder tree is walked for a checkfile, apart from what is done
// with the folders and files met: depth-first in the file system's order; names that
// begin with '.' and anything neither file nor folder left out; a file named as the
// checkfile skipped (a folder of that name is walked like any other); links followed,
// but within one walk a folder (device and inode) entered at most once, so that neither
// a loop nor a web of links makes the walk endless or explode. A link that leads
// nowhere is reported as left out.
#pragma once

#include "core/ChecksumLists.h"
#include "platform/Folders.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// A file or folder as the system knows it, whatever the path that led to it.
struct TFileId {
    uint64_t Device;
    uint64_t Inode;
    bool operator==(const TFileId&) const = default;
};

// What the walk learnt of a file when it had to look at it anyway (links followed).
struct TWalkedStatus {
    int64_t Size;
    int64_t ModifiedNs; // nanoseconds since the epoch
    TFileId Id;
};

// What a walk leaves out beyond its fixed rules.
struct TWalkRules {
    // The format of the list the walk is for: files and folders whose names it cannot
    // hold are left out (OnLeftOut). None: every name is walked.
    std::optional<TListFormat> ListFormat{};
    // Files never listed, by device and inode: the list the walk's own run writes.
    std::vector<TFileId> Unlisted{};
    // Every file's status is looked up as its folder is listed, for a walker that compares
    // them (CurrentStatus).
    bool FileStatus = false;
};

// What the walk makes of an entry of a folder: the one decision both the walk and its
// look ahead act on.
enum class TEntryKind {
    Skipped,    // "." and "..", hidden, neither file nor folder, or gone meanwhile
    PassedOver, // a checkfile, or a file the rules keep unlisted
    File,
    Folder,
    UnholdableFile,   // a file whose name the list cannot hold
    UnholdableFolder, // a folder whose name the list cannot hold
    BrokenLink,       // a link that leads nowhere, or round in a loop
};

class TFolderWalk {
public:
    // Folder is normalised (NormalisedFolder): "/" walks the root, with paths "/etc".
    void Walk(const std::string& Folder);

protected:
    explicit TFolderWalk(TWalkRules Rules = {}) : FRules(std::move(Rules)) {}
    ~TFolderWalk() = default;

    // Returns whether to walk the folder's content; false only to stop the walk or for
    // walkers that do not look ahead.
    virtual bool OnFolder(const std::string& Path, std::string_view Name) = 0;
    virtual void OnFile(const std::string& Path, std::string_view Name) = 0;
    // A folder whose listing cannot be read (ErrorNumber from the system), so that its
    // files are not left out unnoticed.
    virtual void OnUnreadableFolder(const std::string& Path, int ErrorNumber) = 0;
    // An entry left out for Kind: UnholdableFile, UnholdableFolder or BrokenLink (with
    // the system's ErrorNumber).
    virtual void OnLeftOut(const std::string&, std::string_view, TEntryKind, int) {}
    // After every entry of Folder that is not skipped, "." and ".." included; false
    // stops the walk of Folder.
    virtual bool AfterEntry(const std::string& Folder) = 0;
    // For walkers that work ahead: the files OnFile will meet next, in its order and
    // across folders, each announced once and only before OnFile meets it, while
    // WantsUpcoming. The folders they lie in are listed ahead then, and the walk uses
    // those listings when it gets there.
    virtual bool WantsUpcoming() { return false; }
    virtual void OnUpcomingFile(const std::string&, std::string_view) {}
    // During OnFile and OnUpcomingFile: the file's status when the walk already looked it
    // up (to decide on it, or by the rule FileStatus), or null; spares a walker that needs
    // it a second look-up.
    const TWalkedStatus* CurrentStatus() const { return FCurrent && FCurrent->Status ? &*FCurrent->Status : nullptr; }

private:
    struct TEntry {
        std::string Name;
        TEntryType Type;
        std::optional<TEntryKind> Kind{}; // once decided
        int ErrorNumber = 0;              // BrokenLink: why
        std::optional<TWalkedStatus> Status{};
    };

    struct TFileIdHash {
        std::size_t operator()(const TFileId& Id) const noexcept;
    };
    using TEnteredFolders = std::unordered_set<TFileId, TFileIdHash>;

    // A folder's listing as read once, shared by the walk and the look ahead so that
    // both take the same decisions.
    struct TListing {
        int Error = 0; // why it could not be read
        TFileId Id{};
        std::vector<TEntry> Entries;
    };
    using TListingPtr = std::shared_ptr<TListing>;
    struct TAheadFrame {
        std::string Folder;
        TListingPtr Listing;
        std::size_t Next = 0;
    };

    TListingPtr ReadListing(const std::string& Folder) const;
    TListingPtr TakeListing(const std::string& Folder);
    void WalkFolder(const std::string& Folder);
    TEntryKind KindOf(const std::string& Folder, const TListing& Listing, TEntry& Entry) const;
    TEntryKind Decide(const std::string& Folder, const TListing& Listing, TEntry& Entry) const;
    bool IsUnlisted(const std::string& Path, uint64_t FolderDevice, TEntry& Entry) const;
    void AnnounceUpcoming();
    const TEntry* NextFileAhead(std::string& Path);
    void EnterAhead(const std::string& Folder, TListingPtr Listing);

    const TWalkRules FRules;
    // Every folder entered so far in this walk; a later path to one of them is not entered.
    TEnteredFolders FEnteredFolders;
    // The look ahead: its folders from the top, the folders it entered, the listings it
    // read that the walk has not taken yet, and the files it and the walk have met.
    std::vector<TAheadFrame> FAhead;
    TEnteredFolders FAheadEntered;
    std::unordered_map<std::string, TListingPtr> FAheadListings;
    uint64_t FFilesAhead = 0;
    uint64_t FFilesMet = 0;
    // The entry OnFile or OnUpcomingFile is told of.
    const TEntry* FCurrent = nullptr;
};

// Every file the walk meets under Folder (normalised) by Rules, in walk order, without
// hashing anything. KeepGoing, if given, is asked before each folder is entered and
// after each entry; false ends the walk there.
void ForEachWalkedFile(const std::string& Folder, const std::function<void(const std::string& Path)>& OnFile,
                       const std::function<bool()>& KeepGoing = {}, const TWalkRules& Rules = {});
