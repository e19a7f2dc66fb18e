/*
 * Runs the vloom command line inside the test process and compares what it prints, writes and
 * returns with the same work done through the core calls, or with literal text. The fixture builds
 * a temporary tree, hands RunVloom two string streams, a fixed clock and a simulated Ctrl-C, and
 * gives back the status and both outputs. The core calls report into a recording view whose lines,
 * joined, must equal the program's standard output. Both ways of making a checkfile write to the
 * same path, so a test reads the first result before it makes the second.
 */
#include "cli/Vloom.h"

#include "CoreTestSupport.h"
#include "ForcedLaneKind.h"
#include "HeldLock.h"
#include "TestFiles.h"
#include "core/CheckOperation.h"
#include "core/MakeOperation.h"
#include "core/WindowLines.h"
#include "resources/VersionInfo.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/file.h>
#include <tuple>

namespace {

// Both the console's clock and the core settings' clock return this, so two checkfiles made at
// different moments can be compared byte for byte.
constexpr std::time_t GenerationTime = 1700000000;
constexpr char AbortedLine[] = "OPERATION ABORTED BY USER.\n";

struct TRun {
    int Status;
    std::string Out;
    std::string Err;
};

// Every line gets its newline, the last one too, as in the program's output. An empty entry
// becomes a blank line: {"a", ""} gives "a\n\n"; no lines give an empty text.
std::string Joined(const std::vector<std::string>& Lines)
{
    std::string Text;
    for (const std::string& Line : Lines)
        Text += Line + "\n";
    return Text;
}

// What the window shows and writes for the same folder, through the same core calls.
struct TWindowMake {
    std::string Text;
    std::string Checkfile;
};

// Writes a real checkfile into Folder, at the path the command line uses by default, so the bytes
// of an earlier run must be read before this is called.
TWindowMake MakeAsTheWindowDoes(std::string Folder)
{
    TRecordingView View;
    TMakeSettings Settings;
    // Version and clock are settings the caller supplies. They are filled in here so that a
    // difference between the compared texts comes from the work itself.
    Settings.VersionText = FileVersion();
    Settings.Clock = [] { return GenerationTime; };
    const TMakeOutcome Outcome = MakeCheckfile(Folder, Settings, View);
    EXPECT_EQ(Outcome.Result, TMakeResult::Written);
    // The window adds the completion line once its controls are back.
    View.Lines.push_back(CheckfileSavedLine(Outcome.CheckfilePath));
    return {Joined(View.Lines), ReadBytes(Folder + "/" + CheckFileName)};
}

// Completed means only that the check reached its end: mismatches, missing files and unreadable
// lines still count as completed and show up in the lines. It looks at the files as they are now,
// so nothing in the tree may change between this call and the run it is compared with.
std::vector<std::string> CheckAsTheWindowDoes(const std::string& Checkfile)
{
    TRecordingView View;
    EXPECT_EQ(CheckFiles(Checkfile, View).Result, TCheckResult::Completed);
    return View.Lines;
}

// The lines up to the check's summary, and the summary.
std::pair<std::vector<std::string>, std::vector<std::string>> SplitAtSummary(const std::vector<std::string>& Lines)
{
    // The match is on the whole line, which becomes the first of the second part. Without such a
    // line the first part holds everything and the second is empty.
    auto Start = std::find(Lines.begin(), Lines.end(), "Operation complete.");
    return {{Lines.begin(), Start}, {Start, Lines.end()}};
}

// gtest builds the fixture anew for each test, so neither the files in Root nor the simulated
// signal carry over from one test to the next.
class VloomTest : public testing::Test {
protected:
    // Pins the local time zone, so that a time rendered through it does not depend on the machine;
    // tzset makes the C library take up the changed variable at once. A derived fixture that
    // overrides this must call it.
    void SetUp() override
    {
#ifdef _WIN32
        _putenv_s("TZ", "UTC");
#else
        setenv("TZ", "UTC", 1);
#endif
        tzset();
    }

    TRun Run(const std::vector<std::string>& Arguments)
    {
        std::ostringstream Out;
        std::ostringstream Err;
        TConsole Console{Out, Err};
        Console.Clock = [] { return GenerationTime; };
        // Searches all the standard output so far at each call. Output only grows, so once the
        // text has appeared every later call answers SIGINT too. With no text set it answers 0, no
        // signal. The lambda refers to the local stream and is good only during this run; standard
        // error is not searched.
        Console.CaughtSignal = [&] {
            return SignalOnceOutputHas && Out.str().find(SignalOnceOutputHas) != std::string::npos ? SIGINT : 0;
        };
        const int Status = RunVloom(Arguments, Console);
        return {Status, Out.str(), Err.str()};
    }

    std::string In(const std::string& Relative) const
    {
        return Root.Path() + "/" + Relative;
    }
    std::string Checkfile() const
    {
        return In(CheckFileName);
    }

    // Enough files per folder that more jobs really hash ahead.
    void MakeTree() const
    {
        // The top files run from 0 to 39 * 997 = 38883 bytes. 997 is 37 more than 15 MD5 blocks of
        // 64, so the 40 lengths all leave different remainders: top-5, with 4985 bytes, leaves 57,
        // too many for the padding to fit in the same block. The leaves hold only one or two
        // digits, so long and short inputs are mixed.
        for (int Index = 0; Index < 40; ++Index) {
            Root.Make("top-" + std::to_string(Index), std::string(static_cast<std::size_t>(Index) * 997, 'x'));
            Root.Make("sub/deeper/leaf-" + std::to_string(Index), std::to_string(Index));
        }
        Root.Make("sub/empty", "");
        // 3 << 20 is 3145728 bytes, some eighty times the longest of the top files, so one input
        // goes on long after its neighbours have ended.
        Root.Make("sub/large.bin", std::string(3 << 20, 'L'));
    }

    TTempFolder Root;
    // Simulates Ctrl-C once the output holds this text.
    const char* SignalOnceOutputHas = nullptr;
};

// A number of jobs, and the kind of lanes more than one job hashes in.
class JobsTest : public VloomTest, public testing::WithParamInterface<std::tuple<const char*, TLaneKind>> {
protected:
    // The skip returns from here and keeps the test body from running, so a kind of lanes the
    // processor lacks is never hashed with.
    void SetUp() override
    {
        if (!FForced.Supported())
            GTEST_SKIP() << "this processor has no " << MD5LaneKindName(std::get<1>(GetParam()));
        VloomTest::SetUp();
    }
    const char* Jobs() const { return std::get<0>(GetParam()); }

private:
    // gtest sets the parameter before it constructs the fixture, so GetParam works in this
    // initializer. As a member it lasts for the whole test, through each Run and the core calls
    // compared with it.
    TForcedLaneKind FForced{std::get<1>(GetParam())};
};

TEST_P(JobsTest, MakeShowsAndWritesWhatTheWindowDoes)
{
    MakeTree();
    const std::string Locked = Root.Make("sub/locked", "held");
    // The lock is held to the end of the test, so the command line and the core calls both meet
    // the same file they cannot open. The list is still written without it: the trouble goes to
    // standard output, standard error stays empty and the status is 1, not 2.
    THeldLock Lock(Locked, LOCK_EX);

    const TRun Vloom = Run({"make", "--jobs", Jobs(), Root.Path()});
    // Read now, because MakeAsTheWindowDoes writes its own checkfile to this path.
    const std::string Written = ReadBytes(Checkfile());

    const TWindowMake Window = MakeAsTheWindowDoes(Root.Path());
    EXPECT_EQ(Vloom.Out, Window.Text);
    EXPECT_EQ(Written, Window.Checkfile);
    EXPECT_NE(Vloom.Out.find("File: locked\nCould not open file\n"), std::string::npos);
    EXPECT_EQ(Vloom.Err, "");
    EXPECT_EQ(Vloom.Status, 1);
}

TEST_P(JobsTest, CheckShowsWhatTheWindowDoes)
{
    MakeTree();
    ASSERT_EQ(Run({"make", Root.Path()}).Status, 0);
    // One record of each failing kind, in different folders: this file no longer matches its sum,
    // and the next one is gone.
    Root.Make("top-7", "changed");
    std::filesystem::remove(In("sub/deeper/leaf-3"));

    const TRun Vloom = Run({"check", "-j", Jobs(), Checkfile()});

    EXPECT_EQ(Vloom.Out, Joined(CheckAsTheWindowDoes(Checkfile())));
    EXPECT_NE(Vloom.Out.find("ERROR: Could not open file (" + In("sub/deeper/leaf-3") + ")"), std::string::npos);
    EXPECT_EQ(Vloom.Status, 1);
}

// Pairs each number of jobs with each kind of lanes. The name joins them with an underscore, since
// gtest takes only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(OneTwoAndFourJobs, JobsTest,
                         testing::Combine(testing::Values("1", "2", "4"), testing::ValuesIn(AllLaneKinds)),
                         [](const testing::TestParamInfo<JobsTest::ParamType>& Info) {
                             return std::string("Jobs") + std::get<0>(Info.param) + "_"
                                    + MD5LaneKindName(std::get<1>(Info.param));
                         });

TEST_F(VloomTest, CheckOfAnIntactTreeSucceeds)
{
    MakeTree();
    ASSERT_EQ(Run({"make", Root.Path()}).Status, 0);

    const TRun Plain = Run({"check", Checkfile()});
    // The audit's output must be the plain one with a single line added before the verdict. The
    // expected text is therefore the plain output less its last 23 bytes, the verdict and its
    // newline, then the count, then the verdict again.
    const TRun Audit = Run({"check", "--audit", Checkfile()});

    EXPECT_EQ(Plain.Status, 0);
    EXPECT_EQ(Audit.Status, 0);
    // An audit always tells its count, so that a reader sees it ran.
    EXPECT_EQ(Audit.Out, Plain.Out.substr(0, Plain.Out.size() - std::strlen("EVERY FILE APPEARS OK!\n"))
                             + "0 files are not listed in the checkfile.\nEVERY FILE APPEARS OK!\n");
    EXPECT_NE(Plain.Out.find("EVERY FILE APPEARS OK!"), std::string::npos);
}

TEST_F(VloomTest, AuditNamesAddedFilesBetweenTheRecordsAndTheSummary)
{
    Root.Make("kept.txt", "a");
    Root.Make("changed.txt", "abc");
    Root.Make("removed.txt", "b");
    Root.Make("docs/old.txt", "c");
    ASSERT_EQ(Run({"make", Root.Path()}).Status, 0);
    // As long as the old content, so only the digest can tell the change.
    Root.Make("changed.txt", "abd");
    std::filesystem::remove(In("removed.txt"));
    Root.Make("docs/added.txt", "new");
    Root.Make(".hidden-added", "left out as the walk leaves it out");

    const TRun Vloom = Run({"check", "--audit", Checkfile()});

    // The core check used here does no audit, so its lines are cut in two: the new file's line
    // goes between the records and the summary, and the count after the last line.
    auto [Records, Summary] = SplitAtSummary(CheckAsTheWindowDoes(Checkfile()));
    Records.push_back("NEW: " + In("docs/added.txt"));
    Records.insert(Records.end(), Summary.begin(), Summary.end());
    Records.push_back("1 files are not listed in the checkfile.");
    EXPECT_EQ(Vloom.Out, Joined(Records));
    EXPECT_EQ(Vloom.Status, 1);
}

TEST_F(VloomTest, AuditWithOnlyAddedFilesDoesNotDeclareAllOk)
{
    Root.Make("kept.txt", "a");
    ASSERT_EQ(Run({"make", Root.Path()}).Status, 0);
    Root.Make("added.txt", "b");
    // A checkfile under another name is not counted as an added file.
    std::filesystem::copy_file(Checkfile(), In("copy.md5"));

    // The folder now holds two lists, the one under the default name and the copy being checked.
    // Neither may appear as NEW; added.txt alone does.
    const TRun Vloom = Run({"check", "--audit", In("copy.md5")});

    EXPECT_EQ(Vloom.Out,
              Joined({"Testing MD5 sums in " + In("copy.md5"), "OK: " + In("kept.txt"), "NEW: " + In("added.txt"),
                      "Operation complete.", "", "1 files tested.", "1 files are not listed in the checkfile."}));
    EXPECT_EQ(Vloom.Status, 1);
}

TEST_F(VloomTest, QuietMakeShowsProblemsWithTheirFolderAndTheResult)
{
    Root.Make("sub/inner/x.txt", "a");
    Root.Make("sub/inner/y.txt", "b");
    const std::string Locked = Root.Make("sub/locked", "held");
    Root.Make("z.txt", "c");
    THeldLock Lock(Locked, LOCK_EX);

    // The trailing slash must not reach the output: the paths expected below have a single slash
    // after the folder.
    const TRun Vloom = Run({"make", "--quiet", Root.Path() + "/"});

    // The folder line appears only because a file in that folder failed. The root and sub/inner,
    // where all went well, are not named.
    EXPECT_EQ(Vloom.Out, Joined({"Folder: " + In("sub"), "File: locked", "Could not open file",
                                 "Operation complete.  Check file saved to " + Checkfile()}));
    EXPECT_EQ(Vloom.Status, 1);
}

TEST_F(VloomTest, QuietCheckShowsOnlyErrorsMismatchesAndTheSummary)
{
    Root.Make("a.txt", "a");
    Root.Make("b.txt", "b");
    Root.Make("c.txt", "c");
    ASSERT_EQ(Run({"make", Root.Path()}).Status, 0);
    Root.Make("b.txt", "changed");
    std::filesystem::remove(In("c.txt"));

    const TRun Vloom = Run({"check", "-q", Checkfile()});

    // The expected text is the full output less the lines that report no problem. rfind from
    // position 0 can match only at the start, so such words inside a path do not drop a line.
    std::vector<std::string> Expected;
    for (const std::string& Line : CheckAsTheWindowDoes(Checkfile()))
        if (Line.rfind("OK: ", 0) != 0 && Line.rfind("Testing MD5 sums in ", 0) != 0)
            Expected.push_back(Line);
    EXPECT_EQ(Vloom.Out, Joined(Expected));
    EXPECT_NE(Vloom.Out.find("ERROR: MD5 sum does not match for " + In("b.txt")), std::string::npos);
    EXPECT_EQ(Vloom.Status, 1);
}

TEST_F(VloomTest, InterruptedMakeLeavesTheOldCheckfileAndNothingElse)
{
    MakeTree();
    WriteBytes(Checkfile(), "old checkfile");
    // Taken after the old checkfile is in place, so the comparison at the end shows both a lost
    // file and a temporary one left behind.
    const std::vector<std::string> Before = ListingOrder(Root.Path());
    SignalOnceOutputHas = "File: ";

    const TRun Vloom = Run({"make", Root.Path()});

    // 128 plus the number of SIGINT, 2.
    EXPECT_EQ(Vloom.Status, 130);
    EXPECT_TRUE(Vloom.Out.ends_with(AbortedLine)) << Vloom.Out;
    EXPECT_EQ(ReadBytes(Checkfile()), "old checkfile");
    EXPECT_EQ(ListingOrder(Root.Path()), Before);
}

TEST_F(VloomTest, InterruptedJsonMakeEndsWithASummaryThatSaysSo)
{
    MakeTree();
    SignalOnceOutputHas = "\"md5\"";

    const TRun Vloom = Run({"make", "--json", Root.Path()});

    EXPECT_EQ(Vloom.Status, 130);
    // Takes the last line with its newline. The search starts before the final newline, so it
    // finds the one that ends the line before: in "a\nb\n" it starts at 2, finds 1 and yields
    // "b\n". With a single line nothing is found, and npos + 1 wraps to 0, the whole text.
    const std::string Last = Vloom.Out.substr(Vloom.Out.rfind('\n', Vloom.Out.size() - 2) + 1);
    EXPECT_TRUE(Last.starts_with("{\"summary\":{\"hashed\":")) << Last;
    EXPECT_TRUE(Last.ends_with(",\"checkfile\":\"" + Checkfile() + "\",\"error\":\"OPERATION ABORTED BY USER.\"}}\n"))
        << Last;
    // The summary names the path the list would have had, though no list was written.
    EXPECT_FALSE(std::filesystem::exists(Checkfile()));
}

TEST_F(VloomTest, InterruptedCheckGivesNoSummary)
{
    MakeTree();
    ASSERT_EQ(Run({"make", Root.Path()}).Status, 0);
    SignalOnceOutputHas = "OK: ";

    const TRun Vloom = Run({"check", "--audit", Checkfile()});

    EXPECT_EQ(Vloom.Status, 130);
    EXPECT_TRUE(Vloom.Out.ends_with(AbortedLine)) << Vloom.Out;
    // This line opens the summary of a finished check. A stopped one must not print it, or a
    // partial result could pass for a complete one.
    EXPECT_EQ(Vloom.Out.find("Operation complete."), std::string::npos);
}

// Stopped after its first record, the check still ends --json with the summary, which says why.
TEST_F(VloomTest, InterruptedJsonCheckEndsWithASummaryThatSaysSo)
{
    MakeTree();
    ASSERT_EQ(Run({"make", Root.Path()}).Status, 0);
    SignalOnceOutputHas = "\"path\"";

    for (const bool Audit : {false, true}) {
        std::vector<std::string> Arguments{"check", "--json", Checkfile()};
        // Goes in after the command word and before the list.
        if (Audit)
            Arguments.insert(Arguments.begin() + 1, "--audit");
        const TRun Vloom = Run(Arguments);

        EXPECT_EQ(Vloom.Status, 130) << Audit;
        const std::string Last = Vloom.Out.substr(Vloom.Out.rfind('\n', Vloom.Out.size() - 2) + 1);
        EXPECT_TRUE(Last.starts_with("{\"summary\":{\"tested\":")) << Audit << "\n" << Vloom.Out;
        EXPECT_TRUE(Last.ends_with(",\"error\":\"OPERATION ABORTED BY USER.\"}}\n")) << Audit << "\n" << Vloom.Out;
        // First and last place agree only if the word occurs once, so the stopped run gives a
        // single summary.
        EXPECT_EQ(Vloom.Out.find("summary"), Vloom.Out.rfind("summary"));
    }
}

struct TTroubleCase {
    const char* Name;
    std::vector<std::string> Arguments; // "@" stands for the temporary folder
    std::string Err;                    // likewise
};

class TroubleTest : public VloomTest, public testing::WithParamInterface<TTroubleCase> {};

TEST_P(TroubleTest, IsReportedOnStandardErrorWithStatusTwo)
{
    Root.Make("a-file", "a");
    // The only entry in "empty" is a hidden folder, which the walk leaves out, so make finds no
    // files there.
    Root.MakeFolder("empty/.only-hidden-inside");
    auto Filled = [this](std::string Text) {
        for (std::size_t At = Text.find('@'); At != std::string::npos; At = Text.find('@', At))
            Text.replace(At, 1, Root.Path());
        return Text;
    };
    std::vector<std::string> Arguments;
    for (const std::string& Argument : GetParam().Arguments)
        Arguments.push_back(Filled(Argument));

    const TRun Vloom = Run(Arguments);

    // The whole of standard error must match, so a second message fails the test as well as a
    // wrong one.
    EXPECT_EQ(Vloom.Err, Filled(GetParam().Err));
    EXPECT_EQ(Vloom.Status, 2);
    // Matters for the case that runs make on this folder: with nothing to list, no empty checkfile
    // may stay behind.
    EXPECT_FALSE(std::filesystem::exists(Root.Path() + "/empty/" + CheckFileName));
}

INSTANTIATE_TEST_SUITE_P(
    Vloom, TroubleTest,
    testing::Values(
        TTroubleCase{"NoFiles", {"make", "@/empty"}, "vloom: No files to work with!\n"},
        TTroubleCase{"MissingFolder", {"make", "@/nowhere"}, "vloom: @/nowhere: No such file or directory\n"},
        TTroubleCase{"FileForFolder", {"make", "@/a-file"}, "vloom: @/a-file: Not a directory\n"},
        TTroubleCase{"MissingCheckfile",
                     {"check", "@/nowhere.md5"},
                     "vloom: Cannot open file \"@/nowhere.md5\". No such file or directory.\n"},
        TTroubleCase{"MissingBase",
                     {"check", "--base", "@/nowhere", "@/a-file"},
                     "vloom: @/nowhere: No such file or directory\n"},
        TTroubleCase{"FileForBase", {"check", "-b", "@/a-file", "@/a-file"}, "vloom: @/a-file: Not a directory\n"},
        TTroubleCase{
            "FolderForCheckfile", {"check", "@/empty"}, "vloom: Cannot open file \"@/empty\". Is a directory.\n"},
        TTroubleCase{"UnknownCommand",
                     {"verify", "@"},
                     "vloom: unknown command 'verify'\nTry 'vloom --help' for more information.\n"}),
    [](const testing::TestParamInfo<TTroubleCase>& Info) { return Info.param.Name; });

TEST_F(VloomTest, CheckfileWithoutRecordsIsNotASuccess)
{
    // Two lines without a record, but the comment is legitimate and not counted: the summary tells
    // of 1 unreadable line, not 2. The check runs to its end, yet having tested nothing gives
    // status 1.
    WriteBytes(In("notes.txt"), "; only a comment\r\nno record here\r\n");

    const TRun Vloom = Run({"check", In("notes.txt")});

    EXPECT_EQ(Vloom.Out, Joined({"Testing MD5 sums in " + In("notes.txt"), "Operation complete.", "",
                                 "No files were tested.", "1 lines of the checkfile could not be read as records."}));
    EXPECT_EQ(Vloom.Status, 1);
}

struct TDamageCase {
    const char* Name;
    // The checkfile of the five files a to e, damaged.
    std::function<std::string(std::string)> Damage;
    const char* CountLine;
};

class DamagedCheckfileTest : public VloomTest, public testing::WithParamInterface<TDamageCase> {};

// Damage hides a changed file from the check; the verdict must never be "all OK".
TEST_P(DamagedCheckfileTest, IsNeverAllOkAndSaysSoEvenQuietly)
{
    for (const char* Name : {"a", "b", "c", "d", "e"})
        Root.Make(Name, Name);
    ASSERT_EQ(Run({"make", Root.Path()}).Status, 0);
    // The order counts: the list is made from the intact files and then damaged, and only
    // afterwards does "e" change, so its listed sum is out of date.
    WriteBytes(Checkfile(), GetParam().Damage(ReadBytes(Checkfile())));
    Root.Make("e", "changed");

    // "--jobs=1" fills the argument's place in the run that is not quiet. The count of unreadable
    // lines must appear in both.
    for (const char* Quiet : {"--jobs=1", "--quiet"}) {
        SCOPED_TRACE(Quiet);
        const TRun Vloom = Run({"check", Quiet, Checkfile()});
        EXPECT_NE(Vloom.Out.find(std::string("\n") + GetParam().CountLine + "\n"), std::string::npos) << Vloom.Out;
        EXPECT_EQ(Vloom.Out.find("EVERY FILE APPEARS OK!"), std::string::npos) << Vloom.Out;
        EXPECT_EQ(Vloom.Status, 1);
    }
    const std::vector<std::string> Window = CheckAsTheWindowDoes(Checkfile());
    EXPECT_NE(std::find(Window.begin(), Window.end(), GetParam().CountLine), Window.end());
    EXPECT_EQ(std::find(Window.begin(), Window.end(), "EVERY FILE APPEARS OK!"), Window.end());
}

// The record of Name, as the checkfile holds it.
std::size_t RecordOf(const std::string& Text, const std::string& Name)
{
    // The search finds the bar, and the 32 hex digits of the sum stand before it, so the result is
    // the record's first digit and the bar is at result + 32. Name must be in Text: a failed
    // search is not caught.
    return Text.find("|" + Name + "\r\n") - 32;
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedCheckfileTest,
                         testing::Values(TDamageCase{"ZeroByteAfterTheSecondRecord",
                                                     [](std::string Text) {
                                                         // The header's three lines, then the first two records.
                                                         std::size_t End = 0;
                                                         // Each round moves to the next line end, starting
                                                         // past the two bytes of the previous one. After five
                                                         // rounds End is at the "\r\n" of the second record,
                                                         // and the zero byte goes in just before it. Three of
                                                         // the five records follow, the 3 of the expected
                                                         // line.
                                                         for (int Line = 0; Line < 5; ++Line)
                                                             End = Text.find("\r\n", Line == 0 ? 0 : End + 2);
                                                         // The form with a count is needed: a string literal
                                                         // holding a zero byte would be taken as empty.
                                                         return Text.insert(End, 1, '\0');
                                                     },
                                                     "3 lines of the checkfile could not be read as records."},
                                         TDamageCase{"BarTurnedToBrace",
                                                     [](std::string Text) {
                                                         // The length stays the same; only the separator
                                                         // between sum and name is lost, which spoils this
                                                         // one line.
                                                         Text[RecordOf(Text, "e") + 32] = '}';
                                                         return Text;
                                                     },
                                                     "1 lines of the checkfile could not be read as records."},
                                         TDamageCase{"NoiseInPlaceOfTheCheckfile",
                                                     [](std::string) {
                                                         // 100 lines of bytes that can neither end a line nor make a
                                                         // record or a comment.
                                                         std::string Noise;
                                                         for (int Index = 0; Index < 4000; ++Index) {
                                                             // The remainder plus 1 lies between 1 and 251, never
                                                             // 0. That matters for the next test too, since
                                                             // strchr also matches the string's closing zero. The
                                                             // formula has no randomness, so each run gets the
                                                             // same noise.
                                                             char Byte = static_cast<char>(
                                                                 (Index * 7919 + Index / 13) % 251 + 1);
                                                             if (std::strchr("\r\n|; \t", Byte))
                                                                 Byte = 'x';
                                                             // Every 40th byte ends a line, at 39, 79 and so on
                                                             // up to 3999: 4000 / 40 = 100 lines of 39 bytes
                                                             // each, the last one ended as well.
                                                             Noise += Index % 40 == 39 ? '\n' : Byte;
                                                         }
                                                         return Noise;
                                                     },
                                                     "100 lines of the checkfile could not be read as records."}),
                         [](const testing::TestParamInfo<TDamageCase>& Info) { return Info.param.Name; });

TEST_F(VloomTest, NamesReachTheTerminalEscaped)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows names hold no control codes";
#endif
    // Printed raw, the first sequence would set the terminal's title and the second turn the text
    // red.
    const std::string Title = "\x1b]0;PWNED\x07\x1b[31m";
    // The three bytes are U+202E, which makes what follows read from right to left.
    const std::string Reversed = "r\xe2\x80\xaetxt.exe"; // shown plainly: "rexe.txt"
    // Two literals, because a hex escape takes every hex digit that follows: in one piece, the 2
    // would become part of the escape.
    const std::string RawCsi = "\x9b"
                               "2J"; // a C1 control byte, no UTF-8
    for (const std::string& Name : {Title, Reversed, RawCsi})
        Root.Make(Name, "a");
    ASSERT_EQ(Run({"make", Root.Path()}).Status, 0);
    WriteBytes(Checkfile(), ReadBytes(Checkfile()) + SumOfA + "|\rOK: fake\r\n");

    const TRun Made = Run({"make", Root.Path()});
    const TRun Checked = Run({"check", Checkfile()});

    for (const TRun* Output : {&Made, &Checked}) {
        // Looks for each of these bytes by itself, so one raw control byte anywhere in the output
        // is enough to fail.
        EXPECT_EQ(Output->Out.find_first_of("\x1b\x07\r\x9b"), std::string::npos) << Output->Out;
        EXPECT_EQ(Output->Out.find("\xe2\x80\xae"), std::string::npos) << Output->Out;
        // The doubled backslashes stand for the visible text: a control code or a byte that is no
        // UTF-8 shows as \x and two digits, a valid but misleading character as its code point in
        // braces.
        for (const char* Shown : {"\\x1b]0;PWNED\\x07\\x1b[31m", "r\\u{202e}txt.exe", "\\x9b2J"})
            EXPECT_NE(Output->Out.find(Shown), std::string::npos) << Shown << "\n" << Output->Out;
    }
    // The checkfile and the JSON keep each name byte for byte, in their own escaping.
    for (const std::string& Name : {Title, Reversed, RawCsi})
        EXPECT_NE(ReadBytes(Checkfile()).find("|" + Name + "\r\n"), std::string::npos);
    const std::string Json = Run({"check", "--json", Checkfile()}).Out;
    for (const char* Escaped : {"\\u001b]0;PWNED\\u0007\\u001b[31m", "r\\u202etxt.exe", "\\udc9b2J"})
        EXPECT_NE(Json.find(Escaped), std::string::npos) << Escaped << "\n" << Json;
}

struct THashCase {
    const char* Type;
    const char* DigestOfAbc;
};

class HashTest : public VloomTest, public testing::WithParamInterface<THashCase> {};

// RFC 1319, 1320 and 1321 test vectors; Adler-32 from RFC 1950's definition.
TEST_P(HashTest, PrintsTheDigestAndTheNameAndReportsWhatCannotBeOpened)
{
    const std::string File = Root.Make("abc", "abc");

    const TRun Vloom = Run({"hash", "--type", GetParam().Type, File, In("missing")});

    // The missing file does not stop the other's digest from being printed. Unlike in make, its
    // message goes to standard error, so standard output holds digests only; the status is still
    // 1.
    EXPECT_EQ(Vloom.Out, GetParam().DigestOfAbc + std::string("  ") + File + "\n");
    EXPECT_EQ(Vloom.Err, "vloom: " + In("missing") + ": Could not open file\n");
    EXPECT_EQ(Vloom.Status, 1);
}

// The Adler-32 value can be worked out by hand: 1 + 97 + 98 + 99 = 295 = 0x0127 is the low half,
// and the running sums 98 + 196 + 295 = 589 = 0x024d the high half. The leading zero must be
// printed.
INSTANTIATE_TEST_SUITE_P(EveryType, HashTest,
                         testing::Values(THashCase{"md2", "da853b0d3f88d99b30283a69e6ded6bb"},
                                         THashCase{"md4", "a448017aaf21d8525fc10ae87aa6729d"},
                                         THashCase{"md5", "900150983cd24fb0d6963f7d28e17f72"},
                                         THashCase{"adler32", "024d0127"}));

} // namespace
