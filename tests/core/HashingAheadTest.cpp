// Hashing ahead on worker threads, in lanes of every kind, must not change a single line
// or byte, and an abort must stop a long file at once, with one job or many.
#include "core/CheckOperation.h"
#include "core/FileHasher.h"
#include "core/MakeOperation.h"
#include "hash/CryptoAPI.h"

#include "ChildProcess.h"
#include "CoreTestSupport.h"
#include "ForcedLaneKind.h"
#include "HeldLock.h"
#include "TestFiles.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char AbortedText[] = "OPERATION ABORTED BY USER.";

// Long enough that hashing it takes far more than one interval of event processing.
void MakeLongSparseFile(const std::string& Path)
{
    WriteBytes(Path, "");
    ASSERT_EQ(truncate(Path.c_str(), off_t{1} << 30), 0);
}

// Has the file's blocks allocated, so that the file system can tell their place.
void SettleOnDisk(const std::string& Path)
{
    const int Descriptor = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(Descriptor, 0);
    EXPECT_EQ(fsync(Descriptor), 0);
    close(Descriptor);
}

struct TRun {
    std::vector<std::string> Lines;
    std::vector<std::string> Statuses;
    std::string Checkfile;
};

class HashingAheadTest : public testing::TestWithParam<TLaneKind> {
protected:
    void SetUp() override
    {
        if (!FForced.Supported())
            GTEST_SKIP() << "this processor has no " << MD5LaneKindName(GetParam());
    }

private:
    TForcedLaneKind FForced{GetParam()};
};

std::string KindName(const testing::TestParamInfo<TLaneKind>& Info)
{
    return MD5LaneKindName(Info.param);
}

TEST_P(HashingAheadTest, ManyJobsMakeAndCheckExactlyAsOne)
{
    TTempFolder Root;
    for (int I = 0; I < 300; ++I)
        Root.Make("many/f" + std::to_string(I), std::string(static_cast<std::size_t>(I), 'x'));
    // Files that span many reads keep their lanes while the small ones around them finish.
    for (int I = 0; I < 8; ++I)
        Root.Make("long/f" + std::to_string(I), std::string(100000 + 40000 * static_cast<std::size_t>(I), 'y'));
    Root.Make("top.txt", "abc");
    Root.Make("empty", "");
    Root.Make("deep/er/still/file", "message digest");
    Root.Make("deep/between", "a");
    Root.Make("deep/" + std::string(CheckFileName), "an earlier checkfile");
    Root.Make("odd\\name", "left out");
    const std::string Locked = Root.Make("deep/locked", "held");
    THeldLock Lock(Locked, LOCK_EX);

    auto MakeAndCheck = [&](unsigned Jobs) {
        TRun Run;
        TRecordingView Making;
        TMakeSettings Settings;
        Settings.Clock = [] { return std::time_t{0}; };
        Settings.Jobs = Jobs;
        std::string Folder = Root.Path() + "/";
        EXPECT_EQ(MakeCheckfile(Folder, Settings, Making).Result, TMakeResult::Written);
        Run.Checkfile = ReadBytes(Root.Path() + "/" + CheckFileName);
        WriteBytes(Root.Path() + "/many/f7", "changed");
        TRecordingView Checking;
        CheckFiles(Root.Path() + "/" + CheckFileName, Checking, Jobs);
        WriteBytes(Root.Path() + "/many/f7", "xxxxxxx");
        Run.Lines = Making.Lines;
        Run.Lines.insert(Run.Lines.end(), Checking.Lines.begin(), Checking.Lines.end());
        Run.Statuses = Making.Statuses;
        Run.Statuses.insert(Run.Statuses.end(), Checking.Statuses.begin(), Checking.Statuses.end());
        std::remove((Root.Path() + "/" + CheckFileName).c_str());
        return Run;
    };
    const TRun One = MakeAndCheck(1);
    ASSERT_GT(One.Lines.size(), 600u);
    for (unsigned Jobs : {2u, 4u}) {
        SCOPED_TRACE(Jobs);
        const TRun Many = MakeAndCheck(Jobs);
        EXPECT_EQ(Many.Checkfile, One.Checkfile);
        EXPECT_EQ(Many.Lines, One.Lines);
        EXPECT_EQ(Many.Statuses, One.Statuses);
    }
}

INSTANTIATE_TEST_SUITE_P(Lanes, HashingAheadTest, testing::ValuesIn(AllLaneKinds), KindName);

struct TEngine {
    unsigned Jobs;
    TLaneKind Kind; // of the lanes that more than one job hashes in
};

const TEngine Engines[] = {{1, TLaneKind::Scalar}, {1, TLaneKind::Avx2},  {1, TLaneKind::Avx512},
                           {2, TLaneKind::Scalar}, {2, TLaneKind::Avx2},  {2, TLaneKind::Avx512},
                           {4, TLaneKind::Avx2},   {4, TLaneKind::Avx512}};

std::string EngineName(const testing::TestParamInfo<TEngine>& Info)
{
    return "Jobs" + std::to_string(Info.param.Jobs) + "_" + MD5LaneKindName(Info.param.Kind);
}

class AbortDuringLongFile : public testing::TestWithParam<TEngine> {
protected:
    void SetUp() override
    {
        if (!FForced.Supported())
            GTEST_SKIP() << "this processor has no " << MD5LaneKindName(GetParam().Kind);
    }

private:
    TForcedLaneKind FForced{GetParam().Kind};
};

TEST_P(AbortDuringLongFile, StopsTheFileWhichGetsNoResult)
{
    TTempFolder Root;
    const std::string First = Root.Make("a", "a");
    MakeLongSparseFile(Root.Path() + "/long");
    Root.Make("c", "abc");
    // One job reads in the order of the files' places on the disk, and by inode number
    // where a file has none yet. Settled on the disk, the small files come before the
    // sparse one, which has no place, whatever numbers the file system handed out.
    for (const char* Small : {"a", "c"})
        SettleOnDisk(Root.Path(Small));
    const std::string Checkfile = Root.Make("list.MD5", std::string(SumOfA) + "|a\r\n" + std::string(32, '0')
                                                            + "|long\r\n" + SumOfAbc + "|c\r\n");
    // The first events while "long" is shown come right before its hashing; any later
    // ones can only come from inside it.
    int EventsWhileLong = 0;
    TRecordingView View;
    View.AbortWhen = [&](const std::string& Status) { return Status.ends_with("/long") && ++EventsWhileLong == 2; };
    TCheckOutcome Outcome = CheckFiles(Checkfile, View, GetParam().Jobs);
    EXPECT_EQ(Outcome.Result, TCheckResult::Aborted);
    EXPECT_EQ(View.Lines, (std::vector<std::string>{"Testing MD5 sums in " + Checkfile, "OK: " + First, AbortedText}));
}

TEST_P(AbortDuringLongFile, StopsHashingOneFile)
{
    TTempFolder Root;
    MakeLongSparseFile(Root.Path() + "/long");
    bool Asked = false;
    TFileHasher Hasher(GetParam().Jobs, [&Asked] {
        Asked = true;
        return false;
    });
    Hasher.Request(Root.Path() + "/long");
    EXPECT_NE(Hasher.Collect().Code, HashErrNone);
    EXPECT_TRUE(Asked);
}

INSTANTIATE_TEST_SUITE_P(Jobs, AbortDuringLongFile, testing::ValuesIn(Engines), EngineName);

// Records the bytes hashed that an operation reports, each with the lines shown by then.
class TBytesRecordingView final : public TOperationView {
public:
    struct TReported {
        uint64_t Bytes;
        std::size_t LinesShown;
    };
    TRecordingView Shown;
    std::vector<TReported> Reported;

    void Report(const TOperationEvent& Event) override
    {
        if (const auto* Bytes = std::get_if<TBytesHashed>(&Event))
            Reported.push_back({Bytes->BytesHashed, Shown.Lines.size()});
        Shown.Report(Event);
    }
    bool AbortRequested() override { return Shown.AbortRequested(); }
};

TEST(BytesHashedTest, MoveInsideALongFileBeforeItsResult)
{
    TTempFolder Root;
    MakeLongSparseFile(Root.Path() + "/long");
    const std::string Checkfile = Root.Make("list.MD5", std::string(32, '0') + "|long\r\n");
    TBytesRecordingView View;
    CheckFiles(Checkfile, View, 1);
    ASSERT_GE(View.Shown.Lines.size(), 2u); // the start, then the file's result
    std::vector<uint64_t> BeforeResult;
    uint64_t Last = 0;
    for (const auto& [Bytes, LinesShown] : View.Reported) {
        EXPECT_GE(Bytes, Last);
        Last = Bytes;
        if (LinesShown == 1 && Bytes > 0 && Bytes < (uint64_t{1} << 30)
            && (BeforeResult.empty() || Bytes > BeforeResult.back()))
            BeforeResult.push_back(Bytes);
    }
    EXPECT_GE(BeforeResult.size(), 2u) << "no progress inside the file before its result";
}

class ResultOrder : public testing::TestWithParam<unsigned> {};

// Each result comes back with the path it was requested for, in request order; with
// nothing outstanding a collect gives no file's result.
TEST_P(ResultOrder, ResultsCarryTheirPathsInRequestOrder)
{
    TTempFolder Root;
    TFileHasher Hasher(GetParam(), [] { return true; });
    const std::string First = Root.Make("a", "a");
    const std::string Second = Root.Make("abc", "abc");
    Hasher.Request(First);
    Hasher.Request(Second);
    EXPECT_EQ(Hasher.Outstanding(), 2u);
    const std::vector<std::pair<std::string, std::string>> Expected{{First, SumOfA}, {Second, SumOfAbc}};
    for (const auto& [Path, Sum] : Expected) {
        const THashedFile Result = Hasher.Collect();
        EXPECT_EQ(Result.Path, Path);
        EXPECT_EQ(Result.Code, HashErrNone);
        EXPECT_EQ(Result.Digest, Sum);
    }
    const THashedFile None = Hasher.Collect();
    EXPECT_EQ(None.Path, "");
    EXPECT_NE(None.Code, HashErrNone);
}

INSTANTIATE_TEST_SUITE_P(Jobs, ResultOrder, testing::Values(1u, 2u));

// One job reads the files requested ahead in the order of their places, or of their
// inodes where the file system tells no place, and still hands results back in the order
// they were requested, each with its own digest.
TEST(ReadOrderOfOneJob, FilesAreReadByPlaceAndCollectedInRequestOrder)
{
    TTempFolder Root;
    std::vector<std::string> Paths;
    for (int I = 0; I < 40; ++I)
        Paths.push_back(Root.Make("files/" + std::to_string(I),
                                  std::string(static_cast<std::size_t>(I * 997), static_cast<char>('a' + I % 26))));
    auto InodeOf = [](const std::string& Path) {
        struct stat Status {};
        EXPECT_EQ(stat(Path.c_str(), &Status), 0);
        return Status.st_ino;
    };
    std::vector<std::string> ByInode = Paths;
    std::sort(ByInode.begin(), ByInode.end(),
              [&](const std::string& Left, const std::string& Right) { return InodeOf(Left) < InodeOf(Right); });
    // Places in an order of their own, neither that of the requests, which run against
    // the files' creation, nor that of the inodes.
    auto PlaceOf = [&ByInode](const std::string& FileName) -> std::optional<uint64_t> {
        const auto Created = std::find(ByInode.begin(), ByInode.end(), FileName) - ByInode.begin();
        return static_cast<uint64_t>(Created * 7 % 40);
    };
    std::vector<std::string> ByPlace = ByInode;
    std::sort(ByPlace.begin(), ByPlace.end(),
              [&](const std::string& Left, const std::string& Right) { return *PlaceOf(Left) < *PlaceOf(Right); });
    std::reverse(Paths.begin(), Paths.end());
    struct TCase {
        const char* Name;
        TPlaceLookup Place;
        const std::vector<std::string>& Want;
    };
    const TCase Cases[] = {
        {"by place", PlaceOf, ByPlace},
        {"by inode", [](const std::string&) -> std::optional<uint64_t> { return std::nullopt; }, ByInode}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::vector<std::string> Read;
        TFileHasher Hasher(1, [] { return true; },
                           {Case.Place, [&Read](const std::string& FileName) { Read.push_back(FileName); }});
        for (const std::string& Path : Paths)
            Hasher.Request(Path);
        for (std::size_t I = 0; I < Paths.size(); ++I) {
            const THashedFile Result = Hasher.Collect();
            EXPECT_EQ(Result.Path, Paths[I]);
            EXPECT_EQ(Result.Code, HashErrNone);
            std::string Digest;
            EXPECT_EQ(HashFileWithProgress(HashTypeMD5, Paths[I], Digest, nullptr, nullptr), HashErrNone);
            EXPECT_EQ(Result.Digest, Digest);
        }
        EXPECT_EQ(Read, Case.Want);
    }
}

// Workers hold many files open at once; however many jobs are asked for under a tight
// limit on open files, no file may be refused for want of a descriptor.
TEST(DescriptorLimit, ManyJobsUnderATightLimitHashEveryFile)
{
    TTempFolder Root;
    std::vector<std::string> Paths;
    for (int I = 0; I < 600; ++I)
        Paths.push_back(Root.Make("files/" + std::to_string(I), "abc"));
    for (const rlim_t Limit : {rlim_t{40}, rlim_t{300}}) {
        TChildProcess Child([&] {
            const rlimit Tight{Limit, Limit};
            if (setrlimit(RLIMIT_NOFILE, &Tight) != 0)
                return 3;
            TFileHasher Hasher(8, [] { return true; });
            for (const std::string& Path : Paths)
                Hasher.Request(Path);
            int Refused = 0;
            for (const std::string& Path : Paths) {
                const THashedFile Result = Hasher.Collect();
                Refused += Result.Code != HashErrNone || Result.Digest != SumOfAbc || Result.Path != Path;
            }
            WriteOutput(std::to_string(Refused));
            return 0;
        });
        EXPECT_EQ(Child.ReadOutput(), "0") << "files refused under a limit of " << Limit;
        EXPECT_EQ(Child.Wait(), 0);
    }
}

} // namespace
