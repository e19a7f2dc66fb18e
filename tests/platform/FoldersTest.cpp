// Folder listings, the same cases on each system they are built for.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "platform/Files.h"
#include "platform/Folders.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Keyed by name, so an entry listed twice counts once. Tests look names up with [], which adds a
// missing name with the enumeration's zero value; where presence itself matters they use count or
// size.
std::map<std::string, TEntryType> TypesIn(const TFolderListing& Listing)
{
    std::map<std::string, TEntryType> Types;
    for (const TFolderEntry& Entry : Listing.Entries)
        Types[Entry.Name] = Entry.Type;
    return Types;
}

// The type the listing gave, or what the file is where it does not tell.
TEntryType Resolved(const std::string& Folder, const std::string& Name, TEntryType Type)
{
    // Facts are looked up only for an Unknown type, as the first condition cuts the second off. If
    // the lookup fails too, Unknown is returned and the caller's comparison fails.
    TFileFacts Facts;
    if (Type != TEntryType::Unknown || !FactsOfPath(Folder + "/" + Name, Facts))
        return Type;
    return Facts.Kind == TFileKind::Regular  ? TEntryType::Regular
           : Facts.Kind == TFileKind::Folder ? TEntryType::Folder
                                             : TEntryType::Other;
}

// Makes Link lead to the folder Target; false with Why when this system cannot here.
bool LinkFolder(const std::string& Target, const std::string& Link, std::string& Why)
{
#ifdef _WIN32
    // The run-time's own call is not implemented on Windows; unprivileged links need
    // developer mode on Windows itself.
    const DWORD Flags = SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    // The tests join paths with forward slashes; make_preferred turns them into backslashes for
    // the system call.
    if (!CreateSymbolicLinkW(std::filesystem::path(Link).make_preferred().c_str(),
                             std::filesystem::path(Target).make_preferred().c_str(), Flags)) {
        Why = "CreateSymbolicLinkW failed with " + std::to_string(GetLastError());
        return false;
    }
    // Wine 8 answers success without making the link.
    Why = "CreateSymbolicLinkW said it made the link, but there is none";
    // Why is filled in before the outcome is known, so it means something only when the result is
    // false.
    return GetFileAttributesW(std::filesystem::path(Link).make_preferred().c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    // With an error code passed in, a failure is returned rather than thrown, and the test can
    // skip instead of failing.
    std::error_code Error;
    std::filesystem::create_directory_symlink(Target, Link, Error);
    Why = Error.message();
    return !Error;
#endif
}

} // namespace

TEST(PlatformFolders, ListsEveryEntryWithItsTypeAndTheFolderIdentity)
{
    const TTempFolder Folder;
    Folder.Make("file", "a");
    Folder.Make("sub/inner", "b");
    Folder.Make("\xC3\xA9t\xC3\xA9", "c");
    const TFolderListing Listing = ListFolder(Folder.Path());
    ASSERT_EQ(Listing.Error, 0);
    auto Types = TypesIn(Listing);
    // "inner" is not among the five: a listing goes one level deep.
    EXPECT_EQ(Types.size(), 5u) << "., .., file, sub and the accented name";
    // Some file systems give no type with a name, so the listed type goes through Resolved before
    // it is compared.
    EXPECT_EQ(Resolved(Folder.Path(), "file", Types["file"]), TEntryType::Regular);
    EXPECT_EQ(Resolved(Folder.Path(), "sub", Types["sub"]), TEntryType::Folder);
    EXPECT_EQ(Types.count("\xC3\xA9t\xC3\xA9"), 1u);
    TFileFacts Facts;
    ASSERT_TRUE(FactsOfPath(Folder.Path(), Facts));
    // The listing's own identity must match what a lookup by path gives, so that a folder can be
    // recognised whichever way it was reached.
    EXPECT_EQ(Listing.Device, Facts.Device);
    EXPECT_EQ(Listing.Inode, Facts.Inode);
}

TEST(PlatformFolders, FileFactsComeWithTheListingWhenAskedFor)
{
    const TTempFolder Folder;
    Folder.Make("file", "abc");
    Folder.Make("sub/inner", "b");
    TFileFacts Expected;
    ASSERT_TRUE(FactsOfPath(Folder.Path("file"), Expected));
    // Gives nothing both for a name that is not listed and for an entry without facts. The facts
    // are returned by value, so they outlive a temporary listing such as the one in the last
    // check.
    const auto FactsIn = [](const TFolderListing& Listing, const std::string& Name) {
        const auto Entry = std::find_if(Listing.Entries.begin(), Listing.Entries.end(),
                                        [&Name](const TFolderEntry& Listed) { return Listed.Name == Name; });
        return Entry == Listing.Entries.end() ? std::nullopt : Entry->Facts;
    };
    const TFolderListing Listing = ListFolder(Folder.Path(), true);
    ASSERT_EQ(Listing.Error, 0);
    const std::optional<TFileFacts> Facts = FactsIn(Listing, "file");
    ASSERT_TRUE(Facts.has_value());
    EXPECT_EQ(Facts->Kind, TFileKind::Regular);
    EXPECT_EQ(Facts->Size, 3u);
    // The file is not touched between the lookup by path and the listing, so the times must agree
    // to the nanosecond.
    EXPECT_EQ(Facts->ModifiedSeconds, Expected.ModifiedSeconds);
    EXPECT_EQ(Facts->ModifiedNanoseconds, Expected.ModifiedNanoseconds);
    EXPECT_EQ(Facts->Device, Expected.Device);
    EXPECT_EQ(Facts->Inode, Expected.Inode);
    EXPECT_FALSE(FactsIn(Listing, "sub").has_value()) << "a folder has no file facts";
    EXPECT_FALSE(FactsIn(ListFolder(Folder.Path()), "file").has_value()) << "nothing is looked up unasked";
}

TEST(PlatformFolders, AMissingFolderOrAFileIsAnError)
{
    const TTempFolder Folder;
    const TFolderListing Missing = ListFolder(Folder.Path("missing"));
    EXPECT_NE(Missing.Error, 0);
    EXPECT_TRUE(Missing.Entries.empty());
    // Make returns the path of the regular file it made, which exists but cannot be listed as a
    // folder.
    EXPECT_NE(ListFolder(Folder.Make("file", "a")).Error, 0);
}

TEST(PlatformFolders, ALinkToAFolderIsTheFolderItself)
{
    const TTempFolder Folder;
    Folder.Make("target/file", "a");
    std::string Why;
    if (!LinkFolder(Folder.Path("target"), Folder.Path("link"), Why))
        GTEST_SKIP() << "this system made no link to a folder here: " << Why;
    // IsLink looks at the link itself, whereas ListFolder goes through it: the two listings below
    // must carry one identity.
    EXPECT_TRUE(IsLink(Folder.Path("link")));
    EXPECT_FALSE(IsLink(Folder.Path("target")));
    const TFolderListing Target = ListFolder(Folder.Path("target"));
    const TFolderListing Link = ListFolder(Folder.Path("link"));
    ASSERT_EQ(Link.Error, 0);
    EXPECT_EQ(Link.Device, Target.Device);
    EXPECT_EQ(Link.Inode, Target.Inode);
    // Seen from the parent folder the entry is still a link, not the folder it leads to, so a
    // caller can tell it apart before going in.
    EXPECT_EQ(TypesIn(ListFolder(Folder.Path()))["link"], TEntryType::Link);
}

#ifdef _WIN32
// Either attribute alone is enough, and both are told as the one type Hidden, which takes the
// place of Regular for these files. The plain file shows that the mark comes from the attributes.
// The types are compared without Resolved, so here the listing itself has to tell them.
TEST(PlatformFolders, HiddenAndSystemEntriesAreMarked)
{
    const TTempFolder Folder;
    const std::string Hidden = Folder.Make("hidden", "a");
    const std::string System = Folder.Make("system", "b");
    Folder.Make("plain", "c");
    ASSERT_TRUE(SetFileAttributesA(Hidden.c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetFileAttributesA(System.c_str(), FILE_ATTRIBUTE_SYSTEM));
    auto Types = TypesIn(ListFolder(Folder.Path()));
    EXPECT_EQ(Types["hidden"], TEntryType::Hidden);
    EXPECT_EQ(Types["system"], TEntryType::Hidden);
    EXPECT_EQ(Types["plain"], TEntryType::Regular);
}
#endif
