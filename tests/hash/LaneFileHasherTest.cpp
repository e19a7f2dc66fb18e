// Files hashed in lanes give, file by file, what HashFileWithProgress gives.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "HashTestSupport.h"
#include "TestFiles.h"
#include "hash/CryptoAPI.h"
#include "hash/LaneFileHasher.h"

namespace {

using TResult = THashResult;

TResult Expected(const std::string& Path)
{
    std::string Digest;
    const int32_t Code = HashFileWithProgress(HashTypeMD5, Path, Digest, nullptr, nullptr);
    return {Code, Code == HashErrNone ? Digest : ""};
}

// A pull that hands out the next of Paths, one file a pull, ticket I for Paths[I].
TLaneNextFiles OneFileAPull(const std::vector<std::string>& Paths, size_t& Next)
{
    return [&Paths, &Next](TLaneFile* Files, unsigned) {
        if (Next == Paths.size())
            return 0u;
        Files[0] = {Next, Paths[Next]};
        ++Next;
        return 1u;
    };
}

class LaneFileHasherTest : public ::testing::TestWithParam<TLaneKind> {
protected:
    void SetUp() override
    {
        if (MD5SupportedLaneKind(GetParam()) != GetParam())
            GTEST_SKIP() << "this processor has no " << MD5LaneKindName(GetParam());
    }

    // Hashes Paths (ticket I for Paths[I]) in lanes, adding the bytes read to BytesRead.
    std::map<uint64_t, TResult> Run(
        const std::vector<std::string>& Paths, const TLaneKeepGoing& KeepGoing = [] { return true; })
    {
        return HashPathsInLanes(GetParam(), Paths, KeepGoing, [this](uint64_t Bytes) { BytesRead += Bytes; });
    }

    // One run of the lanes with Pull handing out the files, each result added to Results
    // by its ticket, which no other result may have had.
    void RunPulling(const TLaneNextFiles& Pull, std::map<uint64_t, TResult>& Results)
    {
        HashFilesInLanes(
            GetParam(), Pull,
            [&Results](std::vector<TLaneResult>& Done) {
                for (TLaneResult& Result : Done)
                    EXPECT_TRUE(Results.emplace(Result.Ticket, TResult{Result.Code, std::move(Result.Digest)}).second)
                        << "ticket " << Result.Ticket;
            },
            [] { return true; });
    }

    TTempFolder Folder;
    uint64_t BytesRead = 0;
};

TEST_P(LaneFileHasherTest, EveryFileGetsWhatHashFileGivesIt)
{
    std::vector<std::string> Paths;
    size_t Number = 0;
    auto Add = [&](size_t Size) { Paths.push_back(Folder.Make("file" + std::to_string(Number++), Pattern(Size))); };
    // Around the block, padding and read sizes, then a run of small files to refill lanes.
    for (const size_t Size : {0, 1, 55, 56, 63, 64, 65, 4095, 32703, 32767, 32768, 32769, 65553, 100000, 300000})
        Add(Size);
    std::mt19937 Random(5);
    for (int I = 0; I < 60; ++I)
        Add(Random() % 5000);
    Add(3 * 32768 + 100);

    // What cannot be opened, mixed in among the files.
    std::filesystem::create_directory(Folder.Path("folder"));
    ASSERT_EQ(mkfifo(Folder.Path("fifo").c_str(), 0600), 0);
    const std::string Locked = Folder.Make("locked", "held under an exclusive lock");
    const int Holder = open(Locked.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(Holder, 0);
    ASSERT_EQ(flock(Holder, LOCK_EX), 0);
    for (const std::string& Special :
         {Folder.Path("missing"), Folder.Path("folder"), Folder.Path("fifo"), std::string("/dev/null"), Locked})
        Paths.insert(Paths.begin() + static_cast<long>(3 * Paths.size() / 5), Special);

    const std::map<uint64_t, TResult> Results = Run(Paths);
    ASSERT_EQ(Results.size(), Paths.size());
    size_t Refused = 0;
    uint64_t Bytes = 0;
    for (size_t Ticket = 0; Ticket < Paths.size(); ++Ticket) {
        EXPECT_EQ(Results.at(Ticket), Expected(Paths[Ticket])) << Paths[Ticket];
        Refused += Results.at(Ticket).Code == HashErrOpen;
        if (Results.at(Ticket).Code == HashErrNone)
            Bytes += std::filesystem::file_size(Paths[Ticket]);
    }
    EXPECT_EQ(Refused, 5u);
    EXPECT_EQ(BytesRead, Bytes);
    close(Holder);
}

TEST_P(LaneFileHasherTest, NoFileForNowLetsTheBusyLanesGoOn)
{
    std::vector<std::string> Paths;
    for (size_t I = 0; I < 40; ++I)
        Paths.push_back(Folder.Make("file" + std::to_string(I), Pattern(1000 * I * I)));
    // Every other pull finds no file; the caller starts again until all are pulled.
    std::map<uint64_t, TResult> Results;
    size_t Next = 0;
    bool Ready = false;
    const TLaneNextFiles Pull = OneFileAPull(Paths, Next);
    while (Next < Paths.size()) {
        RunPulling(
            [&](TLaneFile* Files, unsigned Room) {
                Ready = !Ready;
                return Ready ? Pull(Files, Room) : 0u;
            },
            Results);
    }
    ASSERT_EQ(Results.size(), Paths.size());
    for (size_t Ticket = 0; Ticket < Paths.size(); ++Ticket)
        EXPECT_EQ(Results.at(Ticket), Expected(Paths[Ticket])) << Paths[Ticket];
}

// A caller that hands out one file a pull, fewer than the lanes take, and waits for
// results before it has more (as the workers of many jobs do): files that end at once
// (unopenable, empty) keep the run going until the caller has no more, never ending it
// with files still to come.
TEST_P(LaneFileHasherTest, FilesThatEndAtOnceNeverEndTheRunEarly)
{
    for (const bool Missing : {true, false}) {
        SCOPED_TRACE(Missing ? "missing files" : "empty files");
        std::vector<std::string> Paths;
        for (size_t I = 0; I < 20; ++I)
            Paths.push_back(Missing ? Folder.Path("missing" + std::to_string(I))
                                    : Folder.Make("empty" + std::to_string(I), ""));
        std::map<uint64_t, TResult> Results;
        size_t Next = 0;
        RunPulling(OneFileAPull(Paths, Next), Results);
        ASSERT_EQ(Results.size(), Paths.size());
        for (size_t Ticket = 0; Ticket < Paths.size(); ++Ticket)
            EXPECT_EQ(Results.at(Ticket), Expected(Paths[Ticket])) << Paths[Ticket];
    }
}

TEST_P(LaneFileHasherTest, StopsAtOnceWhenToldTo)
{
    std::vector<std::string> Paths;
    for (size_t I = 0; I < 40; ++I)
        Paths.push_back(Folder.Make("file" + std::to_string(I), Pattern(1 << 20)));
    int Asked = 0;
    size_t Pulled = 0;
    bool Stopped = false;
    std::map<uint64_t, TResult> Results;
    HashFilesInLanes(
        GetParam(),
        [&](TLaneFile* Files, unsigned Most) {
            EXPECT_FALSE(Stopped) << "a file pulled after the stop";
            unsigned Count = 0;
            for (; Count < Most && Pulled < Paths.size(); ++Count, ++Pulled)
                Files[Count] = {Pulled, Paths[Pulled]};
            return Count;
        },
        [&](std::vector<TLaneResult>& Done) {
            for (TLaneResult& Result : Done)
                Results.emplace(Result.Ticket, TResult{Result.Code, std::move(Result.Digest)});
        },
        [&] {
            EXPECT_FALSE(Stopped) << "asked again after the stop";
            Stopped = ++Asked > 3;
            return !Stopped;
        });
    // Three rounds of at most 32 KiB a lane finish none of the 1 MiB files; a lane's
    // worth more wait opened.
    EXPECT_TRUE(Stopped);
    EXPECT_GE(Pulled, 1u);
    EXPECT_LE(Pulled, 2 * MD5LaneCount(GetParam()));
    ASSERT_EQ(Results.size(), Pulled);
    for (const auto& [Ticket, Result] : Results)
        EXPECT_EQ(Result, (TResult{HashErrRead, ""})) << "ticket " << Ticket;
}

TEST_P(LaneFileHasherTest, AFileChangedWhileHashedIsNotTakenForWhatItHolds)
{
    const std::string Contents = Pattern(300000);
    for (const TFileChange& Case : FileChangesBetweenBlocks()) {
        const std::string Path = Folder.Make(Case.Name, Contents);
        int Asked = 0;
        const std::map<uint64_t, TResult> Results = Run({Path}, [&] {
            // By the second round the file is open and its first block read.
            if (++Asked == 2)
                Case.Change(Path);
            return true;
        });
        ASSERT_EQ(Results.size(), 1u);
        EXPECT_EQ(Results.at(0), (TResult{Case.Code, ""})) << Case.Name;
    }
}

// Files of /proc say they are empty, yet hold text: the lanes read them to their end too.
TEST_P(LaneFileHasherTest, AFileHoldingMoreThanItsSizeIsReadToItsEnd)
{
    const std::string Path = "/proc/version";
    std::ifstream Stream(Path);
    const std::string Contents((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
    if (Contents.empty())
        GTEST_SKIP() << Path << " cannot be read here";
    const std::map<uint64_t, TResult> Results = Run({Path, Folder.Make("plain", Contents)});
    ASSERT_EQ(Results.size(), 2u);
    EXPECT_EQ(Results.at(0), (TResult{HashErrNone, DigestOf(HashTypeMD5, Contents)}));
    EXPECT_EQ(Results.at(1), Results.at(0));
}

std::string KindName(const ::testing::TestParamInfo<TLaneKind>& Info)
{
    return MD5LaneKindName(Info.param);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, LaneFileHasherTest,
                         ::testing::Values(TLaneKind::Scalar, TLaneKind::Avx2, TLaneKind::Avx512), KindName);

} // namespace
