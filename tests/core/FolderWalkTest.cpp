#include "core/FolderWalk.h"

#include "CoreTestSupport.h"
#include "TestFiles.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

// mingw-w64's C++ library makes no links, and Wine's CreateSymbolicLinkW reports success
// without making one: the walk's links and their loops are shown on Linux only.
#ifdef _WIN32
#define SKIP_WITHOUT_FOLDER_LINKS() GTEST_SKIP() << "no folder links can be made on this system's test runner"
#else
#define SKIP_WITHOUT_FOLDER_LINKS() static_cast<void>(0)
#endif

namespace {

// Records what a walk reports, as "Folder: <path>" and "File: <path>".
class TRecordingWalk final : public TFolderWalk {
public:
    std::vector<std::string> Lines;
    bool EnterFolders = true;

private:
    bool OnFolder(const std::string& Path, std::string_view) override
    {
        Lines.push_back("Folder: " + Path);
        return EnterFolders;
    }
    void OnFile(const std::string& Path, std::string_view) override { Lines.push_back("File: " + Path); }
    void OnUnreadableFolder(const std::string&, int) override {}
    bool AfterEntry(const std::string&) override { return true; }
};

std::vector<std::string> WalkedFiles(const std::string& Folder)
{
    std::vector<std::string> Files;
    ForEachWalkedFile(Folder, [&](const std::string& Path) { Files.push_back(Path); });
    return Files;
}

class FolderWalkTest : public testing::Test {
protected:
    TTempFolder Root;
};

constexpr int WebLevels = 16;

// The files below Path, the path met first to folder d<Level> of Web, in listing order.
void ExpectWebFiles(const std::string& Web, int Level, const std::string& Path, std::vector<bool>& Entered,
                    std::vector<std::string>& Files)
{
    if (Level == WebLevels || Entered[Level])
        return;
    Entered[Level] = true;
    for (const std::string& Name : ListingOrder(Web + "/d" + std::to_string(Level)))
        if (Name == "f")
            Files.push_back(Path + "/f");
        else
            ExpectWebFiles(Web, Level + 1, Path + "/" + Name, Entered, Files);
}

// Folders d0 to d15, each with a file f and two links x and y to the next folder: a walk
// that entered every path would list 65535 files.
TEST_F(FolderWalkTest, WebOfLinksListsEachFolderOnce)
{
    SKIP_WITHOUT_FOLDER_LINKS();
    const std::string Web = Root.MakeFolder("web");
    for (int Level = 0; Level < WebLevels; ++Level) {
        const std::string Folder = Root.MakeFolder("web/d" + std::to_string(Level));
        Root.Make("web/d" + std::to_string(Level) + "/f", "a");
        if (Level + 1 < WebLevels)
            for (const char* Link : {"/x", "/y"})
                std::filesystem::create_directory_symlink("../d" + std::to_string(Level + 1), Folder + Link);
    }
    Root.MakeFolder("top");
    std::filesystem::create_directory_symlink("../web/d0", Root.Path() + "/top/start");

    std::vector<bool> Entered(WebLevels, false);
    std::vector<std::string> Expected;
    ExpectWebFiles(Web, 0, Root.Path() + "/top/start", Entered, Expected);
    ASSERT_EQ(Expected.size(), std::size_t{WebLevels});
    EXPECT_EQ(WalkedFiles(Root.Path() + "/top"), Expected);
}

// A folder reached by three paths: each path gets its folder report, the files are
// listed once, under the path met first.
TEST_F(FolderWalkTest, FolderReachedByThreePathsIsWalkedUnderTheFirst)
{
    SKIP_WITHOUT_FOLDER_LINKS();
    Root.Make("real/s1", "a");
    Root.Make("real/s2", "b");
    std::filesystem::create_directory_symlink("real", Root.Path() + "/a");
    std::filesystem::create_directory_symlink("real", Root.Path() + "/b");

    TRecordingWalk Walk;
    Walk.Walk(Root.Path());
    std::vector<std::string> Expected;
    bool Walked = false;
    for (const std::string& Name : ListingOrder(Root.Path())) {
        Expected.push_back("Folder: " + Root.Path() + "/" + Name);
        if (!Walked)
            for (const std::string& File : ListingOrder(Root.Path() + "/real"))
                Expected.push_back("File: " + Root.Path() + "/" + Name + "/" + File);
        Walked = true;
    }
    EXPECT_EQ(Walk.Lines, Expected);
}

// A second walk by the same walker enters the folders again.
TEST_F(FolderWalkTest, EachWalkStartsAfresh)
{
    Root.Make("sub/f", "a");
    TRecordingWalk Walk;
    Walk.Walk(Root.Path());
    Walk.Walk(Root.Path());
    const std::vector<std::string> Once = {"Folder: " + Root.Path() + "/sub", "File: " + Root.Path() + "/sub/f"};
    std::vector<std::string> Twice = Once;
    Twice.insert(Twice.end(), Once.begin(), Once.end());
    EXPECT_EQ(Walk.Lines, Twice);
}

TEST_F(FolderWalkTest, LinkLoopsEnd)
{
    SKIP_WITHOUT_FOLDER_LINKS();
    Root.Make("f", "a");
    Root.Make("d/g", "b");
    std::filesystem::create_directory_symlink("..", Root.Path() + "/d/up");
    std::filesystem::create_directory_symlink(".", Root.Path() + "/d/here");
    std::vector<std::string> Files = WalkedFiles(Root.Path());
    std::sort(Files.begin(), Files.end());
    EXPECT_EQ(Files, (std::vector<std::string>{Root.Path() + "/d/g", Root.Path() + "/f"}));
}

TEST_F(FolderWalkTest, KeepGoingStopsTheListingWithinOneEntry)
{
    for (int File = 0; File < 20; ++File) {
        Root.Make("one/" + std::to_string(File), "a");
        Root.Make("one/two/" + std::to_string(File), "a");
    }
    struct TCase {
        const char* Name;
        std::size_t StopAfter; // files listed when KeepGoing first says no
    };
    for (const TCase& Case :
         {TCase{"from the start", 0}, TCase{"in the first folder", 3}, TCase{"in a subfolder", 25}}) {
        SCOPED_TRACE(Case.Name);
        std::vector<std::string> Files;
        int AskedAfterNo = 0;
        ForEachWalkedFile(
            Root.Path(), [&](const std::string& Path) { Files.push_back(Path); },
            [&] {
                if (Files.size() < Case.StopAfter)
                    return true;
                ++AskedAfterNo;
                return false;
            });
        // Root holds only the folder "one": a walk told no at once enters nothing.
        EXPECT_EQ(Files.size(), Case.StopAfter);
        EXPECT_GE(AskedAfterNo, 1);
    }
}

// Announces files up to Lead ahead of the walk, and records what it announces and meets.
class TLookingAheadWalk final : public TFolderWalk {
public:
    explicit TLookingAheadWalk(std::size_t Lead) : TFolderWalk({.ListFormat = TListFormat::Checkfile}), FLead(Lead) {}
    std::vector<std::string> Announced;
    std::vector<std::string> Met;
    std::function<void(const std::string& Path)> OnFirstAnnounced;

private:
    bool OnFolder(const std::string&, std::string_view) override { return true; }
    void OnFile(const std::string& Path, std::string_view) override
    {
        EXPECT_GT(Announced.size(), Met.size()) << Path << " met before it was announced";
        Met.push_back(Path);
    }
    void OnUnreadableFolder(const std::string&, int) override {}
    bool AfterEntry(const std::string&) override { return true; }
    bool WantsUpcoming() override { return Announced.size() < Met.size() + FLead; }
    void OnUpcomingFile(const std::string& Path, std::string_view) override
    {
        Announced.push_back(Path);
        if (Announced.size() == 1 && OnFirstAnnounced)
            OnFirstAnnounced(Path);
    }

    const std::size_t FLead;
};

// Across folders, links met twice, loops, links that lead nowhere and names the list
// cannot hold, the files announced ahead are the files the walk then meets, in the same
// order, even when a folder listed ahead changes before the walk gets there.
TEST_F(FolderWalkTest, FilesAnnouncedAheadAreTheFilesMet)
{
    SKIP_WITHOUT_FOLDER_LINKS();
    for (const char* File : {"a/1", "a/b/2", "a/b/c/3", "a/.hidden/4", "a/VLOOM-sums.MD5", "e/5", "kept\\out/6", "z",
                             "f/VLOOM-sums.MD5/7"})
        Root.Make(File, "x");
    Root.MakeFolder("empty/emptier");
    std::filesystem::create_directory_symlink("../a/b", Root.Path() + "/e/link to b");
    std::filesystem::create_directory_symlink("..", Root.Path() + "/a/b/c/up");
    std::filesystem::create_symlink("nowhere", Root.Path() + "/e/dangling");
    std::vector<std::string> Plain = WalkedFiles(Root.Path());
    std::erase(Plain, Root.Path() + "/kept\\out/6");
    ASSERT_EQ(Plain.size(), 6u);
    for (const std::size_t Lead : {std::size_t{1}, std::size_t{2}, std::size_t{100}}) {
        SCOPED_TRACE("lead " + std::to_string(Lead));
        TLookingAheadWalk Walk(Lead);
        Walk.Walk(Root.Path());
        EXPECT_EQ(Walk.Met, Plain);
        EXPECT_EQ(Walk.Announced, Plain);
    }
    TLookingAheadWalk Walk(100);
    // The folder of the first file announced has been listed by then.
    Walk.OnFirstAnnounced = [](const std::string& Path) {
        WriteBytes((std::filesystem::path(Path).parent_path() / "added later").string(), "x");
    };
    Walk.Walk(Root.Path());
    EXPECT_EQ(Walk.Met, Plain);
    EXPECT_EQ(Walk.Announced, Plain);
}

// The root's entries, without entering any folder: "/etc", not "//etc".
TEST_F(FolderWalkTest, WalkOfTheRootNamesEntriesWithOneSlash)
{
    TRecordingWalk Walk;
    Walk.EnterFolders = false;
    Walk.Walk("/");
    ASSERT_FALSE(Walk.Lines.empty());
    for (const std::string& Line : Walk.Lines) {
        const std::string Path = Line.substr(Line.find(": ") + 2);
        EXPECT_TRUE(Path.size() > 1 && Path[0] == '/' && Path[1] != '/') << Line;
    }
}

} // namespace
