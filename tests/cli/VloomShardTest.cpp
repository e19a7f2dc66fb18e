// vloom check --shard K/N: the parts of a list, checked apart, add up to one check of
// the whole list.
#include "cli/Vloom.h"

#include "TestFiles.h"
#include "core/CheckfileFormat.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>

namespace {

struct TRun {
    int Status;
    std::string Out;
};

TRun RunVloom(const std::vector<std::string>& Arguments)
{
    std::ostringstream Out;
    std::ostringstream Err;
    TConsole Console{Out, Err};
    Console.Clock = [] { return std::time_t{1700000000}; };
    const int Status = RunVloom(Arguments, Console);
    return {Status, Out.str()};
}

// A --json run's output: its result lines, sorted, and its summary's counts.
struct TJsonResults {
    std::vector<std::string> Results;
    std::map<std::string, uint64_t> Counts;

    void Add(const std::string& Out)
    {
        std::istringstream Lines(Out);
        for (std::string Line; std::getline(Lines, Line);) {
            if (!Line.starts_with("{\"summary\":")) {
                Results.push_back(Line);
                continue;
            }
            static const std::regex Count(R"re("([a-z_]+)":([0-9]+))re");
            for (std::sregex_iterator Match(Line.begin(), Line.end(), Count), End; Match != End; ++Match)
                Counts[(*Match)[1]] += std::stoull((*Match)[2]);
        }
        std::sort(Results.begin(), Results.end());
    }
};

struct TShardCase {
    const char* Name;
    std::vector<std::string> Options; // before the list
    std::vector<std::string> Paths;   // after it
};

void PrintTo(const TShardCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class ShardTest : public testing::TestWithParam<TShardCase> {
protected:
    // A checked tree with something of every kind of result: matches, a mismatch, a
    // missing file, a record that leads out of the folder, a line that is no record and
    // a file the list does not name.
    ShardTest()
    {
        for (int Index = 0; Index < 60; ++Index)
            Root.Make((Index % 2 ? "odd/" : "even/") + std::to_string(Index), std::string(Index * 37, 'v'));
        EXPECT_EQ(RunVloom({"make", Root.Path()}).Status, 0);
        Root.Make("odd/7", "changed");
        std::filesystem::remove(Root.Path("even/12"));
        Root.Make("even/new", "not listed");
        std::string Checkfile = ReadBytes(List());
        Checkfile += "not a record\r\n0cc175b9c0f1b6a831c399e269772661|..\\outside\r\n";
        WriteBytes(List(), Checkfile);
    }

    std::string List() const { return Root.Path(CheckFileName); }

    TJsonResults Check(const std::vector<std::string>& Shard, int& Status) const
    {
        std::vector<std::string> Arguments{"check", "--json"};
        Arguments.insert(Arguments.end(), GetParam().Options.begin(), GetParam().Options.end());
        Arguments.insert(Arguments.end(), Shard.begin(), Shard.end());
        Arguments.push_back(List());
        Arguments.insert(Arguments.end(), GetParam().Paths.begin(), GetParam().Paths.end());
        const TRun Run = RunVloom(Arguments);
        Status = Run.Status;
        TJsonResults Results;
        Results.Add(Run.Out);
        return Results;
    }

    TTempFolder Root;
};

TEST_P(ShardTest, PartsAddUpToTheWholeList)
{
    int WholeStatus = 0;
    const TJsonResults Whole = Check({}, WholeStatus);
    ASSERT_EQ(WholeStatus, 1);
    ASSERT_GT(Whole.Results.size(), 20u);
    for (unsigned Count : {1u, 2u, 3u, 7u}) {
        TJsonResults Merged;
        bool SomePartFailed = false;
        for (unsigned Index = 1; Index <= Count; ++Index) {
            int Status = 0;
            const TJsonResults Part = Check({"--shard", std::to_string(Index) + "/" + std::to_string(Count)}, Status);
            // Each part tests its own share, not the whole list again.
            if (Count > 1) {
                EXPECT_LT(Part.Results.size(), Whole.Results.size()) << Index << "/" << Count;
            }
            Merged.Results.insert(Merged.Results.end(), Part.Results.begin(), Part.Results.end());
            for (const auto& [Name, Number] : Part.Counts)
                Merged.Counts[Name] += Number;
            SomePartFailed = SomePartFailed || Status == 1;
        }
        std::sort(Merged.Results.begin(), Merged.Results.end());
        EXPECT_EQ(Merged.Results, Whole.Results) << Count << " parts";
        EXPECT_EQ(Merged.Counts, Whole.Counts) << Count << " parts";
        EXPECT_TRUE(SomePartFailed) << Count << " parts";
    }
}

INSTANTIATE_TEST_SUITE_P(Checks, ShardTest,
                         testing::Values(TShardCase{"Plain", {}, {}}, TShardCase{"Audit", {"--audit"}, {}},
                                         TShardCase{"Paths", {"-j2"}, {"odd", "even/1", "nothere"}}),
                         [](const testing::TestParamInfo<TShardCase>& Info) { return Info.param.Name; });

// Every record of a sound list is in some part that passes; a part that holds no
// record has tested nothing, which is no success.
TEST(ShardAloneTest, EachPartPassesOnItsOwnAndAnEmptyPartFails)
{
    TTempFolder Root;
    Root.Make("only", "a");
    ASSERT_EQ(RunVloom({"make", Root.Path()}).Status, 0);
    const std::string List = Root.Path(CheckFileName);
    int Passed = 0, Failed = 0;
    for (const char* Shard : {"1/2", "2/2"}) {
        const TRun Run = RunVloom({"check", "--shard", Shard, List});
        (Run.Status == 0 ? Passed : Failed) += 1;
        EXPECT_TRUE(Run.Status == 0 || Run.Out.find("No files were tested.") != std::string::npos) << Run.Out;
    }
    EXPECT_EQ(Passed, 1);
    EXPECT_EQ(Failed, 1);
}

} // namespace
