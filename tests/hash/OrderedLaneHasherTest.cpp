// One reader takes files in the order of their places on the disk, and the lanes it feeds
// give every file what HashFileWithProgress gives it.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "HashTestSupport.h"
#include "TestFiles.h"
#include "hash/CryptoAPI.h"
#include "hash/OrderedLaneHasher.h"

namespace {

using TResult = THashResult;
using TPlaces = std::map<std::string, uint64_t>;

TResult Expected(const std::string& Path)
{
    std::string Digest;
    const int32_t Code = HashFileWithProgress(HashTypeMD5, Path, Digest, nullptr, nullptr);
    return {Code, Code == HashErrNone ? Digest : ""};
}

// Answers as FIEMAP would for the files named in Places, and "not told" for the others.
TPlaceLookup InjectedPlaces(const TPlaces& Places)
{
    return [Places](const std::string& FileName) -> std::optional<uint64_t> {
        const auto Found = Places.find(FileName);
        return Found == Places.end() ? std::nullopt : std::optional<uint64_t>(Found->second);
    };
}

uint64_t InodeOf(const std::string& Path)
{
    struct stat Status {};
    EXPECT_EQ(stat(Path.c_str(), &Status), 0) << Path;
    return Status.st_ino;
}

std::vector<std::string> InOrder(const std::vector<std::string>& Paths, const std::vector<unsigned>& Order)
{
    std::vector<std::string> Ordered;
    for (const unsigned Index : Order)
        Ordered.push_back(Paths[Index]);
    return Ordered;
}

TEST(ReadOrderTest, PlacedFilesByPlaceThenTheOthersByInodeThenTheMissing)
{
    TTempFolder Folder;
    std::vector<std::string> Paths;
    for (int I = 0; I < 6; ++I)
        Paths.push_back(Folder.Make("file" + std::to_string(I), "x"));
    const std::string Missing = Folder.Path("missing");
    Paths.insert(Paths.begin() + 1, Missing);
    // f0 and f4 have no place; f1 and f3 tie, and keep their order.
    const TPlaces Places{{Paths[2], 900}, {Paths[3], 500}, {Paths[4], 100}, {Paths[6], 500}};
    std::vector<std::string> Unplaced{Paths[0], Paths[5]};
    std::sort(Unplaced.begin(), Unplaced.end(),
              [](const std::string& Left, const std::string& Right) { return InodeOf(Left) < InodeOf(Right); });
    const std::vector<std::string> Want{Paths[4], Paths[3], Paths[6], Paths[2], Unplaced[0], Unplaced[1], Missing};
    EXPECT_EQ(InOrder(Paths, ReadOrder(Paths, InjectedPlaces(Places))), Want);
}

TEST(ReadOrderTest, WithoutPlacesTheOrderIsByInode)
{
    TTempFolder Folder;
    std::vector<std::string> Paths;
    for (int I = 0; I < 12; ++I)
        Paths.push_back(Folder.Make("file" + std::to_string(I), "x"));
    std::shuffle(Paths.begin(), Paths.end(), std::mt19937(3));
    std::vector<std::string> Want = Paths;
    std::sort(Want.begin(), Want.end(),
              [](const std::string& Left, const std::string& Right) { return InodeOf(Left) < InodeOf(Right); });
    EXPECT_EQ(InOrder(Paths, ReadOrder(Paths, InjectedPlaces({}))), Want);
}

class OrderedLaneHasherTest : public ::testing::TestWithParam<TLaneKind> {
protected:
    void SetUp() override
    {
        if (MD5SupportedLaneKind(GetParam()) != GetParam())
            GTEST_SKIP() << "this processor has no " << MD5LaneKindName(GetParam());
    }

    // Hashes Paths (ticket I for Paths[I]) Window at a time, recording the files read.
    std::map<uint64_t, TResult> Run(
        const std::vector<std::string>& Paths, unsigned Window, const TPlaceLookup& Place,
        const TLaneKeepGoing& KeepGoing = [] { return true; })
    {
        std::map<uint64_t, TResult> Results;
        std::size_t Next = 0;
        HashFilesInReadOrder(
            GetParam(), Window,
            [&](TLaneFile* Files, unsigned Most) {
                EXPECT_EQ(Most, Window);
                unsigned Count = 0;
                for (; Count < Most && Next < Paths.size(); ++Count, ++Next)
                    Files[Count] = {Next, Paths[Next]};
                Pulled = Next;
                return Count;
            },
            [&](std::vector<TLaneResult>& Done) {
                for (TLaneResult& Result : Done)
                    EXPECT_TRUE(Results.emplace(Result.Ticket, TResult{Result.Code, std::move(Result.Digest)}).second)
                        << "ticket " << Result.Ticket;
            },
            KeepGoing, [this](uint64_t Bytes) { BytesRead += Bytes; },
            {Place, [this](const std::string& FileName) { Read.push_back(FileName); }});
        return Results;
    }

    TTempFolder Folder;
    uint64_t BytesRead = 0;
    std::size_t Pulled = 0;
    std::vector<std::string> Read;
};

TEST_P(OrderedLaneHasherTest, ReadsEachWindowByPlaceAndGivesWhatHashFileGives)
{
    std::vector<std::string> Paths;
    std::size_t Number = 0;
    auto Add = [&](std::size_t Size) {
        Paths.push_back(Folder.Make("file" + std::to_string(Number++), Pattern(Size)));
    };
    // Around the block and padding sizes, files that fill the staging buffer or go through
    // it in pieces (an odd piece carries an incomplete block over), and small files
    // between them to fill the lanes.
    const std::size_t Staging = OrderedStagingBytes;
    for (const std::size_t Size :
         {std::size_t{0}, std::size_t{1}, std::size_t{55}, std::size_t{56}, std::size_t{64}, std::size_t{65},
          std::size_t{32769}, Staging - 70, Staging, Staging + 1, 2 * Staging + 13, std::size_t{300000}})
        Add(Size);
    std::mt19937 Random(5);
    for (int I = 0; I < 80; ++I)
        Add(Random() % 70000);
    std::filesystem::create_directory(Folder.Path("folder"));
    const std::string Locked = Folder.Make("locked", "held under an exclusive lock");
    const int Holder = open(Locked.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(Holder, 0);
    ASSERT_EQ(flock(Holder, LOCK_EX), 0);
    for (const std::string& Special : {Folder.Path("missing"), Folder.Path("folder"), Locked})
        Paths.insert(Paths.begin() + static_cast<long>(Paths.size() / 2), Special);

    // Places run against the list: each window of 40 is read back to front.
    TPlaces Places;
    for (std::size_t I = 0; I < Paths.size(); ++I)
        Places[Paths[I]] = 1000000 - I;
    constexpr unsigned Window = 40;
    const std::map<uint64_t, TResult> Results = Run(Paths, Window, InjectedPlaces(Places));

    // In each window of 40, read back to front; the folder, which has no place, and then
    // the missing file, which cannot be looked at, go last.
    const auto Rank = [&](const std::string& Path) {
        return Path == Folder.Path("missing") ? 2 : Path == Folder.Path("folder") ? 1 : 0;
    };
    std::vector<std::string> Want;
    for (std::size_t First = 0; First < Paths.size(); First += Window) {
        std::vector<std::string> InWindow(Paths.begin() + static_cast<long>(First),
                                          Paths.begin() + static_cast<long>(std::min(Paths.size(), First + Window)));
        std::reverse(InWindow.begin(), InWindow.end());
        std::stable_sort(InWindow.begin(), InWindow.end(),
                         [&](const std::string& Left, const std::string& Right) { return Rank(Left) < Rank(Right); });
        Want.insert(Want.end(), InWindow.begin(), InWindow.end());
    }
    EXPECT_EQ(Read, Want);
    ASSERT_EQ(Results.size(), Paths.size());
    uint64_t Bytes = 0;
    for (std::size_t Ticket = 0; Ticket < Paths.size(); ++Ticket) {
        EXPECT_EQ(Results.at(Ticket), Expected(Paths[Ticket])) << Paths[Ticket];
        if (Results.at(Ticket).Code == HashErrNone)
            Bytes += std::filesystem::file_size(Paths[Ticket]);
    }
    EXPECT_EQ(BytesRead, Bytes);
    close(Holder);
}

TEST_P(OrderedLaneHasherTest, StopsAtOnceWhenToldTo)
{
    std::vector<std::string> Paths;
    for (std::size_t I = 0; I < 40; ++I)
        Paths.push_back(Folder.Make("file" + std::to_string(I), Pattern(1 << 20)));
    int Asked = 0;
    bool Stopped = false;
    const std::map<uint64_t, TResult> Results = Run(Paths, 16, InjectedPlaces({}), [&] {
        EXPECT_FALSE(Stopped) << "asked again after the stop";
        Stopped = ++Asked > 3;
        return !Stopped;
    });
    // Three questions come before the fourth file is read: only the first window is
    // pulled, and none of it hashed.
    EXPECT_TRUE(Stopped);
    EXPECT_EQ(Pulled, 16u);
    EXPECT_LE(Read.size(), 4u);
    ASSERT_EQ(Results.size(), Pulled);
    for (const auto& [Ticket, Result] : Results)
        EXPECT_EQ(Result, (TResult{HashErrRead, ""})) << "ticket " << Ticket;
}

// A file that fails after a piece of it was hashed gives its lane back: the files after
// it still get theirs, even with a single lane.
TEST_P(OrderedLaneHasherTest, AFileFailingAfterAPieceLeavesItsLaneToTheNextFiles)
{
    const std::string Big = Folder.Make("big", Pattern(2 * OrderedStagingBytes));
    const std::vector<std::string> Paths{Big, Folder.Make("small1", Pattern(1000)), Folder.Make("small2", "abc")};
    const TPlaces Places{{Paths[0], 1}, {Paths[1], 2}, {Paths[2], 3}};
    std::map<uint64_t, TResult> Results;
    std::size_t Next = 0;
    uint64_t ReadSoFar = 0;
    HashFilesInReadOrder(
        GetParam(), 8,
        [&](TLaneFile* Files, unsigned Most) {
            unsigned Count = 0;
            for (; Count < Most && Next < Paths.size(); ++Count, ++Next)
                Files[Count] = {Next, Paths[Next]};
            return Count;
        },
        [&](std::vector<TLaneResult>& Done) {
            for (TLaneResult& Result : Done)
                Results.emplace(Result.Ticket, TResult{Result.Code, std::move(Result.Digest)});
        },
        [] { return true; },
        [&](uint64_t Bytes) {
            // The first piece fills the buffer; the file shrinks before the next read.
            ReadSoFar += Bytes;
            if (ReadSoFar == OrderedStagingBytes)
                std::filesystem::resize_file(Big, 100);
        },
        {InjectedPlaces(Places), {}});
    ASSERT_EQ(Results.size(), Paths.size());
    EXPECT_NE(Results.at(0).Code, HashErrNone);
    EXPECT_EQ(Results.at(0).Digest, "");
    for (std::size_t Ticket = 1; Ticket < Paths.size(); ++Ticket)
        EXPECT_EQ(Results.at(Ticket), Expected(Paths[Ticket])) << Paths[Ticket];
}

INSTANTIATE_TEST_SUITE_P(Lanes, OrderedLaneHasherTest,
                         ::testing::Values(TLaneKind::Scalar, TLaneKind::Avx2, TLaneKind::Avx512),
                         [](const ::testing::TestParamInfo<TLaneKind>& Info) { return MD5LaneKindName(Info.param); });

// Runs the command of Words, with its output thrown away; true when it succeeded.
bool Quietly(std::initializer_list<std::string> Words)
{
    std::string Command;
    for (const std::string& Word : Words) {
        Command += '\'';
        Command += Word;
        Command += "' ";
    }
    Command += ">/dev/null 2>&1";
    return std::system(Command.c_str()) == 0;
}

// A fresh ext4 file system on a loop device places files written one after another, each
// synced before the next, one after another: FIEMAP must report rising places for them.
TEST(FirstExtentOffsetTest, FilesWrittenInSequenceLieInSequenceOnExt4)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a file system image needs root";
    TTempFolder Folder;
    const std::string Image = Folder.Path("ext4.img");
    const std::string Mounted = Folder.MakeFolder("mounted");
    if (!Quietly({"truncate", "-s", "32M", Image}) || !Quietly({"mkfs.ext4", "-q", "-F", Image}))
        GTEST_SKIP() << "mkfs.ext4 cannot make an image here";
    if (!Quietly({"mount", "-o", "loop", Image, Mounted}))
        GTEST_SKIP() << "a loop device cannot be mounted here";
    std::vector<std::optional<uint64_t>> Places;
    for (int I = 0; I < 8; ++I) {
        const std::string Path = Mounted + "/f" + std::to_string(I);
        WriteBytes(Path, Pattern(20000 + 5000 * static_cast<std::size_t>(I)));
        const int Descriptor = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(fsync(Descriptor), 0);
        close(Descriptor);
        Places.push_back(FirstExtentOffset(Path));
    }
    const std::optional<uint64_t> Empty = FirstExtentOffset(Folder.Make("mounted/empty", ""));
    EXPECT_EQ(umount(Mounted.c_str()), 0);
    for (std::size_t I = 0; I < Places.size(); ++I) {
        ASSERT_TRUE(Places[I].has_value()) << "no place for file " << I;
        if (I > 0) {
            EXPECT_GT(*Places[I], *Places[I - 1]) << "file " << I;
        }
    }
    EXPECT_FALSE(Empty.has_value());
}

} // namespace
