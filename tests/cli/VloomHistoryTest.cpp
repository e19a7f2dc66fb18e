// The history beside a checkfile through vloom: update, rot or edit in check, rolling
// checks, resume after a kill, and histories that cannot be used.
#include "ChildProcess.h"
#include "TestFiles.h"
#include "cli/HistoryReport.h"
#include "cli/Vloom.h"
#include "core/CheckfileFormat.h"
#include "core/History.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::time_t GenerationTime = 1700000000;

struct TRun {
    int Status;
    std::string Out;
    std::string Err;
};

// A number from update's --json summary.
uint64_t SummaryCount(const std::string& Json, const std::string& Name)
{
    std::smatch Match;
    const std::regex Field("\"" + Name + "\":([0-9]+)");
    EXPECT_TRUE(std::regex_search(Json, Match, Field)) << Json;
    return Match.empty() ? 0 : std::stoull(Match[1].str());
}

class VloomHistoryTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
    }

    TRun Run(const std::vector<std::string>& Arguments)
    {
        std::ostringstream Out;
        std::ostringstream Err;
        TConsole Console{Out, Err};
        Console.Clock = [this] { return Now; };
        const int Status = RunVloom(Arguments, Console);
        return {Status, Out.str(), Err.str()};
    }

    std::string Checkfile() const { return Root.Path(CheckFileName); }
    std::string History() const { return HistoryPathFor(Checkfile()); }

    void MakeTree() const
    {
        for (int Index = 0; Index < 12; ++Index) {
            Root.Make("top-" + std::to_string(Index), std::string(static_cast<std::size_t>(Index) * 97, 'x'));
            Root.Make("sub/leaf-" + std::to_string(Index), std::to_string(Index));
        }
        Root.Make("sub/empty", "");
    }

    // Flips the first byte of Relative and puts its modification time back, as bit rot
    // would leave it.
    void Rot(const std::string& Relative) const
    {
        const std::string Path = Root.Path(Relative);
        // Kept outside the tree, in this test's own folder: tests run side by side.
        const std::string Saved = Outer.Path("time-of-" + std::filesystem::path(Relative).filename().string());
        ASSERT_EQ(RunProgram({"touch", "-r", Path, Saved}, Root.Path()).Status, 0);
        std::string Bytes = ReadBytes(Path);
        Bytes[0] = static_cast<char>(Bytes[0] ^ 0x20);
        WriteBytes(Path, Bytes);
        ASSERT_EQ(RunProgram({"touch", "-r", Saved, Path}, Root.Path()).Status, 0);
        std::filesystem::remove(Saved);
    }

    // An edit a second after the recorded time, however coarse the clock.
    void Edit(const std::string& Relative) const
    {
        const std::string Path = Root.Path(Relative);
        WriteBytes(Path, ReadBytes(Path) + "edited");
        ASSERT_EQ(RunProgram({"touch", "-d", "@1900000000", Path}, Root.Path()).Status, 0);
    }

    // What check prints without a history, the history put back afterwards.
    TRun PlainCheck()
    {
        const std::string Aside = Root.Path("../history-aside");
        std::filesystem::rename(History(), Aside);
        TRun Plain = Run({"check", Checkfile()});
        std::filesystem::rename(Aside, History());
        return Plain;
    }

    TTempFolder Outer;
    TTempFolder Root;
    std::time_t Now = GenerationTime;
};

TEST_F(VloomHistoryTest, UpdateWritesTheChecksMakeWritesAndReadsNothingOnAnUnchangedTree)
{
    MakeTree();
    const TRun First = Run({"update", "--json", Root.Path()});
    ASSERT_EQ(First.Status, 0) << First.Err;
    EXPECT_EQ(SummaryCount(First.Out, "new"), 25u);
    EXPECT_EQ(SummaryCount(First.Out, "read"), 25u);
    ASSERT_TRUE(std::filesystem::exists(History()));

    const TRun Again = Run({"update", "--json", Root.Path()});
    ASSERT_EQ(Again.Status, 0) << Again.Err;
    EXPECT_EQ(SummaryCount(Again.Out, "read"), 0u);
    EXPECT_EQ(SummaryCount(Again.Out, "not_read"), 25u);
    EXPECT_EQ(SummaryCount(Again.Out, "unchanged"), 25u);
    const std::string Updated = ReadBytes(Checkfile());
    // Neither the history nor SQLite's side files are ever listed.
    EXPECT_EQ(Updated.find(".VLOOM"), std::string::npos);

    std::filesystem::remove(History());
    std::filesystem::remove(Checkfile());
    ASSERT_EQ(Run({"make", Root.Path()}).Status, 0);
    EXPECT_EQ(ReadBytes(Checkfile()), Updated);
}

TEST_F(VloomHistoryTest, UpdateReportsNewChangedAndGoneFilesAndMatchesMakeAfterwards)
{
    MakeTree();
    ASSERT_EQ(Run({"update", Root.Path()}).Status, 0);
    Edit("top-3");
    Root.Make("sub/added", "added");
    std::filesystem::remove(Root.Path("sub/leaf-5"));
    // Side files of SQLite beside the history are hidden too.
    Root.Make(".VLOOM-sums.MD5.history-journal", "journal");

    const TRun Update = Run({"update", Root.Path()});
    ASSERT_EQ(Update.Status, 0) << Update.Err;
    EXPECT_NE(Update.Out.find("changed: " + Root.Path("top-3") + "\n"), std::string::npos) << Update.Out;
    EXPECT_NE(Update.Out.find("new: " + Root.Path("sub/added") + "\n"), std::string::npos) << Update.Out;
    EXPECT_NE(Update.Out.find("gone: " + Root.Path("sub/leaf-5") + "\n"), std::string::npos) << Update.Out;
    EXPECT_NE(Update.Out.find("1 new, 1 changed, 1 gone, 23 unchanged; 2 files read, 23 not read\n"), std::string::npos)
        << Update.Out;
    const std::string Updated = ReadBytes(Checkfile());
    EXPECT_EQ(Updated.find(".VLOOM"), std::string::npos);

    std::filesystem::rename(History(), Outer.Path("history"));
    ASSERT_EQ(Run({"make", Root.Path()}).Status, 0);
    EXPECT_EQ(ReadBytes(Checkfile()), Updated);
}

// Records in another order than the walk's, and records repeated: each file still finds
// its record, a repeated record of a file met is not gone, and a gone path is told once.
TEST_F(VloomHistoryTest, UpdateFindsRecordsInAnyOrderAndCountsRepeatedOnesOnce)
{
    MakeTree();
    ASSERT_EQ(Run({"update", Root.Path()}).Status, 0);
    std::istringstream Made(ReadBytes(Checkfile()));
    std::vector<std::string> Header;
    std::vector<std::string> Records;
    for (std::string Line; std::getline(Made, Line);)
        (Line.starts_with(";") ? Header : Records).push_back(Line + "\n");
    ASSERT_EQ(Records.size(), 25u);
    std::reverse(Records.begin(), Records.end());
    const std::string Ghost = "0cc175b9c0f1b6a831c399e269772661|ghost\r\n";
    // Reversed, the record after a file's is that of the file walked before it: here the
    // one after comes to repeat the record of the file walked next.
    Records.insert(Records.begin() + 6, Records[4]);
    Records.insert(Records.begin() + 9, Ghost);
    Records.push_back(Ghost);
    std::string Shuffled;
    for (const std::vector<std::string>* Lines : {&Header, &Records})
        for (const std::string& Line : *Lines)
            Shuffled += Line;
    WriteBytes(Checkfile(), Shuffled);

    const TRun Update = Run({"update", Root.Path()});
    ASSERT_EQ(Update.Status, 0) << Update.Err;
    EXPECT_NE(Update.Out.find("0 new, 0 changed, 1 gone, 25 unchanged; 0 files read, 25 not read\n"), std::string::npos)
        << Update.Out;
    EXPECT_NE(Update.Out.find("gone: " + Root.Path("ghost") + "\n"), std::string::npos) << Update.Out;
}

// The history keeps entries of the files listed and of no others, whether or not the
// update had any to drop.
TEST_F(VloomHistoryTest, UpdateKeepsHistoryEntriesOfListedFilesOnly)
{
    MakeTree();
    const auto Keys = [this] {
        THistory Kept;
        EXPECT_TRUE(Kept.Open(History(), false)) << Kept.Problem();
        std::vector<std::string> Found;
        Kept.ForEachKey([&Found](const std::string& Key) { Found.push_back(Key); });
        std::sort(Found.begin(), Found.end());
        return Found;
    };
    ASSERT_EQ(Run({"update", Root.Path()}).Status, 0);
    const std::vector<std::string> First = Keys();
    ASSERT_EQ(First.size(), 25u);
    ASSERT_TRUE(std::binary_search(First.begin(), First.end(), "sub/leaf-5"));

    ASSERT_EQ(Run({"update", Root.Path()}).Status, 0);
    EXPECT_EQ(Keys(), First);

    std::filesystem::remove(Root.Path("sub/leaf-5"));
    Root.Make("sub/added", "added");
    ASSERT_EQ(Run({"update", Root.Path()}).Status, 0);
    std::vector<std::string> Expected = First;
    std::erase(Expected, "sub/leaf-5");
    Expected.push_back("sub/added");
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Keys(), Expected);

    // One gone and one new: as many entries as before, yet not the same ones.
    std::filesystem::remove(Root.Path("sub/added"));
    Root.Make("sub/other", "other");
    ASSERT_EQ(Run({"update", Root.Path()}).Status, 0);
    std::replace(Expected.begin(), Expected.end(), std::string("sub/added"), std::string("sub/other"));
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Keys(), Expected);
}

TEST_F(VloomHistoryTest, CheckTellsDamageFromAnEdit)
{
    MakeTree();
    ASSERT_EQ(Run({"update", Root.Path()}).Status, 0);
    Rot("top-5");
    Edit("sub/leaf-2");

    const TRun Check = Run({"check", Checkfile()});
    EXPECT_EQ(Check.Status, 1);
    EXPECT_NE(Check.Out.find("DAMAGED: " + Root.Path("top-5") + " (its contents changed without a write"),
              std::string::npos)
        << Check.Out;
    EXPECT_NE(Check.Out.find("MODIFIED: " + Root.Path("sub/leaf-2") + " (written since "), std::string::npos)
        << Check.Out;
    EXPECT_EQ(Check.Out.find("DAMAGED: " + Root.Path("sub/leaf-2")), std::string::npos);
    // The cause follows the mismatch it explains.
    const std::size_t Mismatch = Check.Out.find("does not match for " + Root.Path("top-5") + ".");
    ASSERT_NE(Mismatch, std::string::npos);
    EXPECT_EQ(Check.Out.find("DAMAGED: ", Mismatch), Check.Out.find('\n', Mismatch) + 1);

    const TRun Json = Run({"check", "--json", Checkfile()});
    EXPECT_EQ(Json.Status, 1);
    EXPECT_NE(Json.Out.find("\"history\":{\"cause\":\"damaged\""), std::string::npos) << Json.Out;
    EXPECT_NE(Json.Out.find("\"history\":{\"cause\":\"modified\""), std::string::npos) << Json.Out;

    // Once update takes the new contents in, they are the record.
    const TRun Update = Run({"update", Root.Path()});
    EXPECT_NE(Update.Out.find("changed: " + Root.Path("sub/leaf-2")), std::string::npos) << Update.Out;
}

TEST_F(VloomHistoryTest, MakeKeepsAnExistingHistoryCurrent)
{
    MakeTree();
    ASSERT_EQ(Run({"update", Root.Path()}).Status, 0);
    Edit("top-3");
    const TRun Make = Run({"make", Root.Path()});
    ASSERT_EQ(Make.Status, 0) << Make.Err;
    EXPECT_EQ(Make.Err, "");
    // Only an entry of the edited contents can tell that they rotted since.
    Rot("top-3");
    const TRun Check = Run({"check", "--quiet", Checkfile()});
    EXPECT_EQ(Check.Status, 1);
    EXPECT_NE(Check.Out.find("DAMAGED: " + Root.Path("top-3")), std::string::npos) << Check.Out;
}

// The records a run of check --json reports as intact, by their JSON path field.
std::vector<std::string> IntactPaths(const std::string& Json)
{
    std::vector<std::string> Paths;
    std::istringstream Lines(Json);
    for (std::string Line; std::getline(Lines, Line);)
        if (Line.find("\"result\":\"ok\"") != std::string::npos)
            Paths.push_back(Line.substr(0, Line.find("\",")));
    return Paths;
}

TEST_F(VloomHistoryTest, RollingChecksVerifyTheRecordsFoundIntactLongestAgoFirst)
{
    MakeTree();
    ASSERT_EQ(Run({"update", Root.Path()}).Status, 0);
    struct TCase {
        std::vector<std::string> Options;
        int64_t DaysApart;
    };
    // Five runs of a fifth each cover the list once, by age or, within a round of a
    // time budget, in the list's order.
    const TCase Cases[] = {{{"--oldest", "20"}, 1}, {{"--budget", "1h", "--oldest", "20"}, 0}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Options.front());
        Now += 86400;
        std::vector<std::string> Seen;
        for (int Night = 0; Night < 5; ++Night) {
            Now += Case.DaysApart * 86400;
            std::vector<std::string> Arguments{"check", "--json"};
            Arguments.insert(Arguments.end(), Case.Options.begin(), Case.Options.end());
            Arguments.push_back(Checkfile());
            const TRun Check = Run(Arguments);
            ASSERT_EQ(Check.Status, 0) << Check.Err;
            EXPECT_EQ(SummaryCount(Check.Out, "tested"), 5u);
            const std::vector<std::string> Intact = IntactPaths(Check.Out);
            Seen.insert(Seen.end(), Intact.begin(), Intact.end());
        }
        std::sort(Seen.begin(), Seen.end());
        EXPECT_EQ(Seen.size(), 25u);
        EXPECT_EQ(std::unique(Seen.begin(), Seen.end()) - Seen.begin(), 25) << "a record verified twice";
    }

    Now += 10 * 86400;
    const TRun Summary = Run({"check", "--budget", "100", Checkfile()});
    EXPECT_EQ(Summary.Status, 0) << Summary.Err;
    // Every record verified within 30 days, only the budget's few this week.
    EXPECT_NE(Summary.Out.find("30 days: 100%, 90 days: 100%"), std::string::npos) << Summary.Out;
    EXPECT_EQ(Summary.Out.find("Verified in the last 7 days: 100%"), std::string::npos) << Summary.Out;
}

TEST_F(VloomHistoryTest, ABrokenHistoryGivesAWarningAndThePlainCheck)
{
    struct TCase {
        const char* Name;
        std::function<void(const std::string& History)> Break;
    };
    const TCase Cases[] = {
        {"truncated", [](const std::string& Path) { std::filesystem::resize_file(Path, 1000); }},
        {"another schema",
         [](const std::string& Path) {
             std::string Bytes = ReadBytes(Path);
             Bytes[63] = 9; // the user version, a big-endian word at 60
             WriteBytes(Path, Bytes);
         }},
        {"not a database", [](const std::string& Path) { WriteBytes(Path, std::string(4096, 'z')); }},
        {"read-only", [](const std::string& Path) { ASSERT_EQ(chmod(Path.c_str(), 0444), 0); }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::filesystem::remove_all(Root.Path());
        std::filesystem::create_directory(Root.Path());
        MakeTree();
        ASSERT_EQ(Run({"update", Root.Path()}).Status, 0);
        Rot("top-5");
        Case.Break(History());
        const std::string Broken = ReadBytes(History());

        const TRun Check = Run({"check", Checkfile()});
        const TRun Plain = PlainCheck();
        EXPECT_EQ(Check.Status, 1);
        EXPECT_EQ(Check.Out, Plain.Out);
        EXPECT_TRUE(Check.Err.starts_with("vloom: warning: " + History() + ": ")) << Check.Err;
        EXPECT_TRUE(Check.Err.ends_with("; going on without the history\n")) << Check.Err;
        EXPECT_EQ(std::count(Check.Err.begin(), Check.Err.end(), '\n'), 1) << Check.Err;
        EXPECT_EQ(ReadBytes(History()), Broken);

        // Update and a rolling check go on without it too, and say so once.
        const TRun Rolling = Run({"check", "--oldest", "10", Checkfile()});
        EXPECT_EQ(Rolling.Status, 1);
        EXPECT_EQ(Rolling.Out, Plain.Out);
        const TRun Update = Run({"update", Root.Path()});
        EXPECT_EQ(Update.Status, 0);
        EXPECT_NE(Update.Err.find("going on without the history"), std::string::npos);
    }
}

TEST_F(VloomHistoryTest, EntriesThatDisagreeWithTheCheckfileAreIgnored)
{
    MakeTree();
    ASSERT_EQ(Run({"update", Root.Path()}).Status, 0);
    // The checkfile made anew without the history after a change that kept the time:
    // the history's entry for top-5 holds another digest than the checkfile.
    Rot("top-5");
    std::filesystem::rename(History(), Outer.Path("history"));
    ASSERT_EQ(Run({"make", Root.Path()}).Status, 0);
    std::filesystem::rename(Outer.Path("history"), History());
    // Back to what the history holds: a mismatch the stale entry must not explain.
    Rot("top-5");

    const TRun Check = Run({"check", Checkfile()});
    const TRun Plain = PlainCheck();
    EXPECT_EQ(Check.Status, 1);
    // The plain check's lines, then how much of the list was verified lately.
    EXPECT_EQ(Check.Out.substr(0, Plain.Out.size()), Plain.Out);
    EXPECT_TRUE(Check.Out.substr(Plain.Out.size()).starts_with("Verified in the last 7 days: ")) << Check.Out;
    EXPECT_EQ(Check.Err,
              "vloom: warning: " + History()
                  + ": 1 entries disagree with the checkfile and were ignored (vloom update refreshes them)\n");
}

// A large tree: update killed once it committed a batch, then run again.
TEST(VloomHistoryProgramTest, UpdateKilledGoesOnWithoutRereadingWhatItCommitted)
{
    TTempFolder Root;
    constexpr int Files = 3 * THistory::BatchSize;
    for (int Index = 0; Index < Files; ++Index)
        Root.Make("f/" + std::to_string(Index % 10) + "/file-" + std::to_string(Index), std::to_string(Index));
    {
        TChildProcess Update([&] { return ExecProgram(VLOOM_PROGRAM, {"update", "--no-progress", Root.Path()}); });
        // A file's line follows its entry; the unread pipe soon holds the child back,
        // long before the last file.
        std::string Seen;
        while (std::count(Seen.begin(), Seen.end(), '\n') < THistory::BatchSize + 100) {
            const std::string More = Update.ReadSomeOutput();
            ASSERT_FALSE(More.empty()) << "update ended early";
            Seen += More;
        }
        Update.Signal(SIGKILL);
        ASSERT_EQ(Update.Wait(), -SIGKILL);
    }
    ASSERT_FALSE(std::filesystem::exists(Root.Path(CheckFileName)));

    std::ostringstream Out, Err;
    TConsole Console{Out, Err};
    Console.Clock = [] { return GenerationTime; };
    ASSERT_EQ(RunVloom({"update", "--json", Root.Path()}, Console), 0) << Err.str();
    EXPECT_GE(SummaryCount(Out.str(), "not_read"), static_cast<uint64_t>(THistory::BatchSize)) << Out.str();
    EXPECT_EQ(SummaryCount(Out.str(), "read") + SummaryCount(Out.str(), "not_read"), static_cast<uint64_t>(Files));
    EXPECT_EQ(SummaryCount(Out.str(), "new"), static_cast<uint64_t>(Files));
    const std::string Updated = ReadBytes(Root.Path(CheckFileName));

    std::filesystem::remove(HistoryPathFor(Root.Path(CheckFileName)));
    std::filesystem::remove(Root.Path(CheckFileName));
    std::ostringstream MakeOut, MakeErr;
    TConsole MakeConsole{MakeOut, MakeErr};
    MakeConsole.Clock = [] { return GenerationTime; };
    ASSERT_EQ(RunVloom({"make", Root.Path()}, MakeConsole), 0) << MakeErr.str();
    EXPECT_EQ(ReadBytes(Root.Path(CheckFileName)), Updated);
}

} // namespace

// Recorded modification times, told in UTC to the nanosecond, across the whole range the
// history stores, before 1970 too.
TEST(UtcTimeTextTest, TellsTheDateTimeAndNanosecondsWithoutTrailingZeros)
{
    const std::pair<int64_t, const char*> Cases[] = {
        {0, "1970-01-01 00:00:00 UTC"},
        {1, "1970-01-01 00:00:00.000000001 UTC"},
        {-1, "1969-12-31 23:59:59.999999999 UTC"},
        {1700000000123000000, "2023-11-14 22:13:20.123 UTC"},
        {951782400000000000, "2000-02-29 00:00:00 UTC"},
        {INT64_MIN, "1677-09-21 00:12:43.145224192 UTC"},
        {INT64_MAX, "2262-04-11 23:47:16.854775807 UTC"},
    };
    for (const auto& [Ns, Text] : Cases)
        EXPECT_EQ(UtcTimeText(Ns), Text) << Ns;
}
