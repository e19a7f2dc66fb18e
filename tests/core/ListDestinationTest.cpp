// Where a list may go: regular files replaced whole, FIFOs and character devices written
// into, everything else left alone.
#include "core/CheckfileFormat.h"

#include "ChildProcess.h"
#include "CoreTestSupport.h"
#include "TestFiles.h"
#include "core/FileErrorText.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr uid_t Nobody = 65534;

class ListDestinationTest : public testing::Test {
protected:
    // The list of one file "a", in md5sum's lines.
    const std::string List = std::string(SumOfA) + "  a\n";

    // Writes the list to Path: named by the user (--output), or as the checkfile in its folder.
    bool Write(const std::string& Path, bool Named, std::string& Error) const
    {
        TListTarget Target{Path, TListFormat::Md5sum, nullptr, Named};
        if (WriteList(Target, Root.Path(), "1", 1700000000, {{Root.Path("a"), SumOfA}}, Error))
            return true;
        Error = CannotCreateFileText(Path, Error);
        return false;
    }

    // The kind of entry at Path, links not followed, and where a link leads.
    std::string EntryAt(const std::string& Path) const
    {
        struct stat Status {};
        if (lstat(Path.c_str(), &Status) != 0)
            return "none";
        switch (Status.st_mode & S_IFMT) {
        case S_IFREG:
            return "file";
        case S_IFDIR:
            return "folder";
        case S_IFLNK:
            return "link to " + fs::read_symlink(Path).string();
        case S_IFIFO:
            return "fifo";
        case S_IFSOCK:
            return "socket";
        case S_IFCHR:
            return "character device " + std::to_string(major(Status.st_rdev)) + ","
                   + std::to_string(minor(Status.st_rdev));
        case S_IFBLK:
            return "block device";
        }
        return "other";
    }

    // A device node in the folder, where this user may make one and the file system
    // lets it be opened.
    bool MakeDevice(const std::string& Path, mode_t Kind, unsigned Major, unsigned Minor) const
    {
        if (mknod(Path.c_str(), Kind | 0666, makedev(Major, Minor)) != 0)
            return false;
        const int Fd = open(Path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (Fd < 0)
            return false;
        close(Fd);
        return true;
    }

    void MakeSocket(const std::string& Path) const
    {
        sockaddr_un Address{};
        Address.sun_family = AF_UNIX;
        ASSERT_LT(Path.size(), sizeof Address.sun_path);
        Path.copy(Address.sun_path, Path.size());
        const int Fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(Fd, 0);
        ASSERT_EQ(bind(Fd, reinterpret_cast<const sockaddr*>(&Address), sizeof Address), 0);
        close(Fd);
    }

    TTempFolder Root;
};

struct TRefusedCase {
    const char* Name;
    bool Named;
    std::function<void(const TTempFolder& Root)> Prepare; // makes "target"
    const char* Description;
};

class RefusedTargetTest : public ListDestinationTest, public testing::WithParamInterface<TRefusedCase> {};

// A refused target stays as it was, nothing is left beside it, and the refusal comes
// before any work (CanWriteList) as well as from the write itself.
TEST_P(RefusedTargetTest, IsLeftAsItWasWithAClearError)
{
    const TRefusedCase& Case = GetParam();
    Root.Make("elsewhere/kept", "kept");
    Case.Prepare(Root);
    const std::string Target = Root.Path("target");
    const std::string Before = EntryAt(Target);
    const std::vector<std::string> Listing = ListingOrder(Root.Path());
    const std::string Expected = "Cannot create file \"" + Target + "\". " + Case.Description;

    std::string Error;
    TDestinationKind Kind{};
    EXPECT_FALSE(CanWriteList({Target, TListFormat::Md5sum, nullptr, Case.Named}, Kind, Error));
    EXPECT_EQ(Error, Expected);
    Error.clear();
    EXPECT_FALSE(Write(Target, Case.Named, Error));
    EXPECT_EQ(Error, Expected);

    EXPECT_EQ(EntryAt(Target), Before);
    EXPECT_EQ(ListingOrder(Root.Path()), Listing);
    EXPECT_EQ(ListingOrder(Root.Path("elsewhere")), std::vector<std::string>{"kept"});
    EXPECT_EQ(ReadBytes(Root.Path("elsewhere/kept")), "kept");
}

INSTANTIATE_TEST_SUITE_P(
    Targets, RefusedTargetTest,
    testing::Values(
        TRefusedCase{"Folder", true, [](const TTempFolder& Root) { Root.MakeFolder("target"); }, "Is a directory."},
        TRefusedCase{"LinkToFolder", true,
                     [](const TTempFolder& Root) { fs::create_directory_symlink("elsewhere", Root.Path("target")); },
                     "Is a directory."},
        TRefusedCase{"DanglingLink", true,
                     [](const TTempFolder& Root) { fs::create_symlink("elsewhere/missing", Root.Path("target")); },
                     "Symbolic link to a missing file."},
        TRefusedCase{"LinkLoop", true,
                     [](const TTempFolder& Root) { fs::create_symlink("target", Root.Path("target")); },
                     "Too many levels of symbolic links."},
        // The checkfile in its folder is only ever a regular file: a link there may come
        // with the tree, and a FIFO would keep the writer waiting.
        TRefusedCase{"CheckfileAsLink", false,
                     [](const TTempFolder& Root) { fs::create_symlink("elsewhere/kept", Root.Path("target")); },
                     "Not a regular file."},
        TRefusedCase{"CheckfileAsFifo", false,
                     [](const TTempFolder& Root) { ASSERT_EQ(mkfifo(Root.Path("target").c_str(), 0644), 0); },
                     "Not a regular file."},
        TRefusedCase{"CheckfileAsFolder", false, [](const TTempFolder& Root) { Root.MakeFolder("target"); },
                     "Is a directory."}),
    [](const testing::TestParamInfo<TRefusedCase>& Info) { return Info.param.Name; });

TEST_F(ListDestinationTest, SocketsAndBlockDevicesAreRefused)
{
    const std::string Socket = Root.Path("socket");
    MakeSocket(Socket);
    const std::string Block = Root.Path("block");
    // A loop device number that no test machine uses; the node is never opened.
    const bool HaveBlock = mknod(Block.c_str(), S_IFBLK | 0666, makedev(7, 250)) == 0;
    for (const std::string& Target : HaveBlock ? std::vector{Socket, Block} : std::vector{Socket}) {
        SCOPED_TRACE(Target);
        const std::string Before = EntryAt(Target);
        std::string Error;
        EXPECT_FALSE(Write(Target, true, Error));
        EXPECT_EQ(Error, "Cannot create file \"" + Target + "\". Not a regular file, FIFO or character device.");
        EXPECT_EQ(EntryAt(Target), Before);
    }
    if (!HaveBlock)
        GTEST_SKIP() << "no block device could be made here; the socket was tested";
}

// The reader holds the FIFO open before the list is written, as a "cat fifo &" does.
TEST_F(ListDestinationTest, FifoGetsTheListAndStaysAFifo)
{
    const std::string Fifo = Root.Path("fifo");
    ASSERT_EQ(mkfifo(Fifo.c_str(), 0644), 0);
    const int Reader = open(Fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(Reader, 0);
    fs::create_symlink("fifo", Root.Path("link-to-fifo"));

    for (const char* Name : {"fifo", "link-to-fifo"}) {
        SCOPED_TRACE(Name);
        std::string Error;
        TDestinationKind Kind{};
        ASSERT_TRUE(CanWriteList({Root.Path(Name), TListFormat::Md5sum, nullptr, true}, Kind, Error)) << Error;
        EXPECT_EQ(Kind, TDestinationKind::Stream);
        ASSERT_TRUE(Write(Root.Path(Name), true, Error)) << Error;
        char Buffer[256];
        const ssize_t Got = read(Reader, Buffer, sizeof Buffer);
        EXPECT_EQ(std::string(Buffer, Got > 0 ? static_cast<std::size_t>(Got) : 0), List);
    }
    close(Reader);
    EXPECT_EQ(EntryAt(Fifo), "fifo");
    EXPECT_EQ(EntryAt(Root.Path("link-to-fifo")), "link to fifo");
}

// A device node such as a copy of /dev/null is written into, never replaced: as root,
// "--output /dev/null" must leave the system's /dev/null in place.
TEST_F(ListDestinationTest, CharacterDeviceIsWrittenIntoAndKept)
{
    const std::string Null = Root.Path("mynull");
    if (!MakeDevice(Null, S_IFCHR, 1, 3))
        GTEST_SKIP() << "no device node can be made and opened here";
    std::string Error;
    TDestinationKind Kind{};
    ASSERT_TRUE(CanWriteList({Null, TListFormat::Md5sum, nullptr, true}, Kind, Error)) << Error;
    EXPECT_EQ(Kind, TDestinationKind::Stream);
    EXPECT_TRUE(Write(Null, true, Error)) << Error;
    EXPECT_EQ(EntryAt(Null), "character device 1,3");

    // A full device tells why the list could not be written.
    const std::string Full = Root.Path("myfull");
    ASSERT_TRUE(MakeDevice(Full, S_IFCHR, 1, 7));
    EXPECT_FALSE(Write(Full, true, Error));
    EXPECT_EQ(Error, "Cannot create file \"" + Full + "\". No space left on device.");
    EXPECT_EQ(EntryAt(Full), "character device 1,7");
}

// A link to a regular file leads to it: the file is replaced whole, in its own folder,
// keeping its mode, and the link stays.
TEST_F(ListDestinationTest, LinkToAFileReplacesTheFileAndKeepsTheLink)
{
    const std::string File = Root.Make("lists/data.md5", "old\n");
    ASSERT_EQ(chmod(File.c_str(), 0640), 0);
    fs::create_symlink("lists/data.md5", Root.Path("link"));
    fs::create_symlink("link", Root.Path("link-to-link"));

    for (const char* Name : {"link", "link-to-link"}) {
        SCOPED_TRACE(Name);
        WriteBytes(File, "old\n");
        std::string Error;
        TDestinationKind Kind{};
        ASSERT_TRUE(CanWriteList({Root.Path(Name), TListFormat::Md5sum, nullptr, true}, Kind, Error)) << Error;
        EXPECT_EQ(Kind, TDestinationKind::File);
        ASSERT_TRUE(Write(Root.Path(Name), true, Error)) << Error;
        EXPECT_EQ(ReadBytes(File), List);
        EXPECT_EQ(EntryAt(Root.Path("link")), "link to lists/data.md5");
        EXPECT_EQ(EntryAt(Root.Path("link-to-link")), "link to link");
        EXPECT_EQ(fs::status(File).permissions() & fs::perms::all, fs::perms(0640));
        EXPECT_EQ(ListingOrder(Root.Path("lists")), std::vector<std::string>{"data.md5"});
    }

    // A protected file behind a link stays protected.
    ASSERT_EQ(chmod(File.c_str(), 0444), 0);
    std::string Error;
    EXPECT_FALSE(Write(Root.Path("link"), true, Error));
    EXPECT_EQ(Error, "Cannot create file \"" + Root.Path("link") + "\". Permission denied.");
    EXPECT_EQ(ReadBytes(File), List);
}

// Someone else's link in a shared folder such as /tmp, met on the way, is not followed,
// whether or not the system protects such links itself; the user's own link is.
TEST_F(ListDestinationTest, LinkPlantedInASharedFolderByAnotherUserIsNotFollowed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a link to another user";
    const std::string Victim = Root.Make("private/data", "precious\n");
    const std::string Shared = Root.MakeFolder("shared");
    ASSERT_EQ(chmod(Shared.c_str(), 01777), 0);
    const std::string Planted = Shared + "/list.md5";
    fs::create_symlink(Victim, Planted);
    ASSERT_EQ(lchown(Planted.c_str(), Nobody, Nobody), 0);
    fs::create_symlink(Planted, Root.Path("mine"));

    for (const std::string& Named : {Planted, Root.Path("mine")}) {
        SCOPED_TRACE(Named);
        std::string Error;
        EXPECT_FALSE(Write(Named, true, Error));
        EXPECT_EQ(Error, "Cannot create file \"" + Named + "\". Permission denied.");
        EXPECT_EQ(ReadBytes(Victim), "precious\n");
        EXPECT_EQ(EntryAt(Planted), "link to " + Victim);
    }

    ASSERT_EQ(lchown(Planted.c_str(), 0, 0), 0);
    std::string Error;
    EXPECT_TRUE(Write(Root.Path("mine"), true, Error)) << Error;
    EXPECT_EQ(ReadBytes(Victim), List);
}

// The test before the walk creates nothing and fails exactly as the write would.
TEST_F(ListDestinationTest, TestBeforeTheWorkLeavesNothingAndFailsAsTheWriteWould)
{
    const std::string Lists = Root.MakeFolder("lists");
    std::string Error;
    TDestinationKind Kind{};
    EXPECT_TRUE(CanWriteList({Root.Path("lists/new.md5"), TListFormat::Md5sum, nullptr, true}, Kind, Error)) << Error;
    EXPECT_EQ(Kind, TDestinationKind::File);
    EXPECT_TRUE(ListingOrder(Lists).empty());
    EXPECT_TRUE(CanWriteList({"-", TListFormat::Checkfile, &std::cout, true}, Kind, Error));
    EXPECT_EQ(Kind, TDestinationKind::Stream);

    const std::string Protected = Root.Make("lists/kept.md5", "kept\n");
    ASSERT_EQ(chmod(Protected.c_str(), 0444), 0);
    EXPECT_FALSE(CanWriteList({Protected, TListFormat::Md5sum, nullptr, true}, Kind, Error));
    EXPECT_EQ(Error, "Cannot create file \"" + Protected + "\". Permission denied.");

    // A folder that cannot take the new file beside the old; root may write anywhere, so
    // the test runs as nobody there.
    const std::string Shut = Root.MakeFolder("shut");
    ASSERT_EQ(chmod(Root.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(Shut.c_str(), 0555), 0);
    const std::string Inside = Shut + "/list.md5";
    TChildProcess Child([&] {
        if (geteuid() == 0 && (setgid(Nobody) != 0 || setuid(Nobody) != 0))
            return 99;
        std::string Text;
        TDestinationKind ChildKind{};
        if (CanWriteList({Inside, TListFormat::Md5sum, nullptr, true}, ChildKind, Text))
            return 1;
        std::string Written;
        if (Write(Inside, true, Written))
            return 2;
        return WriteOutput(Text + "\n" + Written) ? 0 : 3;
    });
    const std::string Texts = Child.ReadOutput();
    EXPECT_EQ(Child.Wait(), 0);
    const std::string Denied = "Cannot create file \"" + Inside + "\". Permission denied.";
    EXPECT_EQ(Texts, Denied + "\n" + Denied);
    EXPECT_TRUE(ListingOrder(Shut).empty());
}

} // namespace
