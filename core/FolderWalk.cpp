/*
 * Walks a folder tree and tells a derived class what it meets, while a look ahead may run in front
 * and announce files early. Both work on the same shared listings, and an entry's kind is decided
 * once and stored in it, so they cannot disagree about a file. The look ahead parks each listing
 * it reads under the folder's path, and the walk takes it from there on arrival. Once the walk
 * overtakes it or reaches a folder it has not listed, the look ahead is dropped for the rest of
 * that walk.
 */
#include "core/FolderWalk.h"

#include "core/CheckfileFormat.h"
#include "core/ChosenFolder.h"

#include "platform/Files.h"

#include <algorithm>
#include <memory>

namespace {

// Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005. ReadFileFacts in
// History.cpp uses the same formula, so both times can be compared directly.
TWalkedStatus StatusOf(const TFileFacts& Facts)
{
    return {static_cast<int64_t>(Facts.Size),
            Facts.ModifiedSeconds * 1000000000 + Facts.ModifiedNanoseconds,
            {Facts.Device, Facts.Inode}};
}

bool IsDotOrDotDot(std::string_view Name)
{
    return Name == "." || Name == "..";
}

// A record ends at a line break, and a reader takes '\' for a folder separator; md5sum's
// lines escape both.
bool ListCanHold(TListFormat Format, std::string_view Name)
{
    // A file named "a\b" would be read back from a checkfile as "b" in folder "a", so that format
    // refuses it.
    return Format != TListFormat::Checkfile || Name.find_first_of("\r\n\\") == std::string_view::npos;
}

class TFileLister final : public TFolderWalk {
public:
    TFileLister(const std::function<void(const std::string&)>& OnFile, const std::function<bool()>& KeepGoing,
                const TWalkRules& Rules)
        : TFolderWalk(Rules), FReport(OnFile), FKeepGoing(KeepGoing)
    {
    }

private:
    bool OnFolder(const std::string&, std::string_view) override { return KeepGoing(); }
    void OnFile(const std::string& Path, std::string_view) override { FReport(Path); }
    // A folder that cannot be read just yields no files here; the caller is not told.
    void OnUnreadableFolder(const std::string&, int) override {}
    bool AfterEntry(const std::string&) override { return KeepGoing(); }

    // Calling an empty std::function throws, so a missing KeepGoing has to count as yes.
    bool KeepGoing() const { return !FKeepGoing || FKeepGoing(); }

    const std::function<void(const std::string&)>& FReport;
    const std::function<bool()>& FKeepGoing;
};

} // namespace

// The shift keeps equal numbers from cancelling out: where std::hash returns its argument, device
// 5 and inode 5 give 5 ^ 10 = 15 instead of 0.
std::size_t TFolderWalk::TFileIdHash::operator()(const TFileId& Id) const noexcept
{
    // Inodes tell folders apart well enough; the device only separates file systems.
    return std::hash<uint64_t>{}(Id.Inode) ^ (std::hash<uint64_t>{}(Id.Device) << 1);
}

void TFolderWalk::Walk(const std::string& Folder)
{
    FEnteredFolders.clear();
    FAheadEntered.clear();
    FFilesAhead = 0;
    FFilesMet = 0;
    // The look ahead starts from the same listing of the top folder as the walk.
    EnterAhead(Folder, ReadListing(Folder));
    WalkFolder(Folder);
    // Listings that were read ahead but never taken, as after an early stop, are let go here
    // instead of staying with the object.
    FEnteredFolders = {};
    FAhead = {};
    FAheadEntered = {};
    FAheadListings = {};
}

TFolderWalk::TListingPtr TFolderWalk::ReadListing(const std::string& Folder) const
{
    auto Listing = std::make_shared<TListing>();
    // With FileStatus the listing brings each file's facts along; otherwise Status stays empty
    // until Decide or IsUnlisted has to look.
    TFolderListing Read = ListFolder(Folder, FRules.FileStatus);
    Listing->Error = Read.Error;
    Listing->Id = {Read.Device, Read.Inode};
    Listing->Entries.reserve(Read.Entries.size());
    for (TFolderEntry& Entry : Read.Entries) {
        Listing->Entries.push_back({std::move(Entry.Name), Entry.Type});
        if (Entry.Facts)
            Listing->Entries.back().Status = StatusOf(*Entry.Facts);
    }
    return Listing;
}

TFolderWalk::TListingPtr TFolderWalk::TakeListing(const std::string& Folder)
{
    const auto Found = FAheadListings.find(Folder);
    if (Found == FAheadListings.end()) {
        // The look ahead has not been here: it could only read the folder again, and
        // perhaps find it changed, so it stops for good.
        FAhead.clear();
        return ReadListing(Folder);
    }
    TListingPtr Listing = std::move(Found->second);
    FAheadListings.erase(Found);
    return Listing;
}

void TFolderWalk::WalkFolder(const std::string& Folder)
{
    // This pointer keeps the entries alive through the loop, after the map and the look ahead have
    // given the listing up.
    const TListingPtr Listing = TakeListing(Folder);
    if (Listing->Error != 0) {
        OnUnreadableFolder(Folder, Listing->Error);
        return;
    }
    // Entered before its content is walked, so a link inside that leads back to this folder ends
    // here without any call to the walker.
    if (!FEnteredFolders.insert(Listing->Id).second)
        return;
    for (TEntry& Entry : Listing->Entries) {
        AnnounceUpcoming();
        const TEntryKind Kind = KindOf(Folder, *Listing, Entry);
        // Hidden or vanished entries end here, while "." and ".." go on with an empty path just to
        // reach AfterEntry.
        if (Kind == TEntryKind::Skipped && !IsDotOrDotDot(Entry.Name))
            continue;
        const std::string Path = Kind == TEntryKind::Skipped ? std::string() : PathInFolder(Folder, Entry.Name);
        switch (Kind) {
        case TEntryKind::File:
            ++FFilesMet;
            FCurrent = &Entry;
            OnFile(Path, Entry.Name);
            FCurrent = nullptr;
            break;
        case TEntryKind::Folder:
            // The look ahead does not ask OnFolder, so a walker that refused a folder and walked
            // on would have files announced that it never meets.
            if (OnFolder(Path, Entry.Name))
                WalkFolder(Path);
            break;
        case TEntryKind::UnholdableFile:
        case TEntryKind::UnholdableFolder:
        case TEntryKind::BrokenLink:
            OnLeftOut(Path, Entry.Name, Kind, Entry.ErrorNumber);
            break;
        case TEntryKind::Skipped:
        case TEntryKind::PassedOver:
            break;
        }
        if (!AfterEntry(Folder))
            break;
    }
}

// Decide may look at the disk. Keeping its answer means a file that changes between look ahead and
// walk still has one kind for both.
TEntryKind TFolderWalk::KindOf(const std::string& Folder, const TListing& Listing, TEntry& Entry) const
{
    if (!Entry.Kind)
        Entry.Kind = Decide(Folder, Listing, Entry);
    return *Entry.Kind;
}

TEntryKind TFolderWalk::Decide(const std::string& Folder, const TListing& Listing, TEntry& Entry) const
{
    if (Entry.Name.front() == '.' || Entry.Type == TEntryType::Hidden)
        return TEntryKind::Skipped;
    const std::string Path = PathInFolder(Folder, Entry.Name);
    TEntryType Type = Entry.Type;
    if (Type == TEntryType::Link || Type == TEntryType::Unknown) {
        TFileFacts Status;
        if (!FactsOfPath(Path, Status)) {
            // Read before IsLink, whose own system call could replace the error number.
            const int Error = LastErrorNumber();
            // What vanished since the listing is not there to list.
            if (!IsLink(Path))
                return TEntryKind::Skipped;
            Entry.ErrorNumber = Error;
            return TEntryKind::BrokenLink;
        }
        // A link to something that is neither file nor folder becomes Unknown and is skipped
        // below.
        Type = Status.Kind == TFileKind::Regular  ? TEntryType::Regular
               : Status.Kind == TFileKind::Folder ? TEntryType::Folder
                                                  : TEntryType::Unknown;
        Entry.Status = StatusOf(Status);
    }
    const bool Holdable = !FRules.ListFormat || ListCanHold(*FRules.ListFormat, Entry.Name);
    if (Type == TEntryType::Folder)
        return Holdable ? TEntryKind::Folder : TEntryKind::UnholdableFolder;
    if (Type != TEntryType::Regular)
        return TEntryKind::Skipped;
    // Tested after the folder case, so a folder with the checkfile's name is still walked. The
    // name comes first because IsUnlisted may cost a status look-up.
    if (Entry.Name == CheckFileName || IsUnlisted(Path, Listing.Id.Device, Entry))
        return TEntryKind::PassedOver;
    return Holdable ? TEntryKind::File : TEntryKind::UnholdableFile;
}

// The entry's status, when not known yet, is looked up only if needed and kept.
bool TFolderWalk::IsUnlisted(const std::string& Path, uint64_t FolderDevice, TEntry& Entry) const
{
    // Links arrive with Status already set by Decide, so a target on another device than the
    // folder's is still compared.
    const auto OnFolderDevice = [FolderDevice](const TFileId& Unlisted) { return Unlisted.Device == FolderDevice; };
    // Only a file on the device of an unlisted one needs to be looked at.
    if (!Entry.Status && std::any_of(FRules.Unlisted.begin(), FRules.Unlisted.end(), OnFolderDevice)) {
        TFileFacts Status;
        if (FactsOfPath(Path, Status))
            Entry.Status = StatusOf(Status);
    }
    return Entry.Status
           && std::find(FRules.Unlisted.begin(), FRules.Unlisted.end(), Entry.Status->Id) != FRules.Unlisted.end();
}

void TFolderWalk::AnnounceUpcoming()
{
    // A file met before it was announced leaves the look ahead behind for good.
    if (FFilesAhead < FFilesMet)
        FAhead.clear();
    std::string Path;
    // FCurrent is set around the call so that CurrentStatus works in OnUpcomingFile. When the look
    // ahead has run out, NextFileAhead returns null and the loop ends even if more is wanted.
    while (WantsUpcoming()) {
        FCurrent = NextFileAhead(Path);
        if (!FCurrent)
            break;
        ++FFilesAhead;
        OnUpcomingFile(Path, FCurrent->Name);
        FCurrent = nullptr;
    }
}

// The look ahead takes the walk's steps, on the same listings and with the same rules.
const TFolderWalk::TEntry* TFolderWalk::NextFileAhead(std::string& Path)
{
    while (!FAhead.empty()) {
        TAheadFrame& Frame = FAhead.back();
        if (Frame.Next == Frame.Listing->Entries.size()) {
            FAhead.pop_back();
            continue;
        }
        // Next moves on before any descent, so the search resumes behind this folder later.
        // EnterAhead may grow FAhead and leave Frame dangling, which is why each round fetches it
        // afresh.
        TEntry& Entry = Frame.Listing->Entries[Frame.Next++];
        const TEntryKind Kind = KindOf(Frame.Folder, *Frame.Listing, Entry);
        if (Kind == TEntryKind::File) {
            Path = PathInFolder(Frame.Folder, Entry.Name);
            // The entry outlives the return because its frame, still on FAhead, holds the listing.
            return &Entry;
        }
        if (Kind == TEntryKind::Folder) {
            std::string EntryPath = PathInFolder(Frame.Folder, Entry.Name);
            EnterAhead(EntryPath, ReadListing(EntryPath));
        }
    }
    return nullptr;
}

void TFolderWalk::EnterAhead(const std::string& Folder, TListingPtr Listing)
{
    // Parked even when unreadable or entered before by another path: the walk will still come by
    // this path, and finding nothing would make TakeListing end the look ahead.
    FAheadListings.emplace(Folder, Listing);
    if (Listing->Error == 0 && FAheadEntered.insert(Listing->Id).second)
        FAhead.push_back({Folder, std::move(Listing), 0});
}

void ForEachWalkedFile(const std::string& Folder, const std::function<void(const std::string& Path)>& OnFile,
                       const std::function<bool()>& KeepGoing, const TWalkRules& Rules)
{
    TFileLister(OnFile, KeepGoing, Rules).Walk(Folder);
}
