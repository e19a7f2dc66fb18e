// vloom check and make with other lists, other folders and the options for scripts,
// run in this process with captured streams.
#include "cli/Vloom.h"

#include "TestFiles.h"
#include "cli/TerminalText.h"
#include "core/CheckfileFormat.h"
#include "core/FileErrorText.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The sums of the one-letter files that the fixture makes. They are in lower case, as the tool
// writes them, so they serve both as list input and as expected output.
constexpr char SumOfA[] = "0cc175b9c0f1b6a831c399e269772661"; // "a"
constexpr char SumOfB[] = "92eb5ffee6ae2fec3ad71c777531578f"; // "b"
constexpr char SumOfC[] = "4a8a08f09d37b73795649038408b5f33"; // "c"
// The digest of SumOfA in upper case, to tell the formats that compare sums by value from the
// checkfile, which compares them as text.
constexpr char SumOfAUpper[] = "0CC175B9C0F1B6A831C399E269772661";

struct TRun {
    int Status;
    std::string Out;
    std::string Err;
};

// Terminal: as if standard error were a terminal, which shows the progress line.
TRun RunVloomWith(const std::vector<std::string>& Arguments, const std::string& Input = "", bool Terminal = false)
{
    // The console refers to these streams rather than owning them, so they must outlive RunVloom.
    // In is set even when Input is empty; a run that reads "-" then gets an empty list and never
    // waits for the real standard input.
    std::istringstream In(Input);
    std::ostringstream Out;
    std::ostringstream Err;
    TConsole Console{Out, Err};
    Console.In = &In;
    // The progress line shares Err with the messages, so a test that compares Err as a whole must
    // leave Terminal false.
    if (Terminal)
        Console.Progress = &Err;
    // A fixed time keeps the output the same from run to run.
    Console.Clock = [] { return std::time_t{1700000000}; };
    const int Status = RunVloom(Arguments, Console);
    return {Status, Out.str(), Err.str()};
}

// Finds Part anywhere, also in the middle of a line. Callers put "\n" before or after Part where
// the start or end of the line matters.
bool Has(const std::string& Text, const std::string& Part)
{
    return Text.find(Part) != std::string::npos;
}

// A folder "data" with a, sub/b, sub/c and subx/a, and lists beside it.
class VloomListsTest : public testing::Test {
protected:
    // GoogleTest builds the fixture anew for each test, so files that a test adds or removes do
    // not reach the next one. The name subx begins with sub, so that a selection by text prefix
    // instead of by folder would show.
    VloomListsTest()
    {
        Root.Make("data/a", "a");
        Root.Make("data/sub/b", "b");
        Root.Make("data/sub/c", "c");
        Root.Make("data/subx/a", "a");
    }

    // Without an argument the result ends in a slash, so Data() + "sub" and Data("sub") are the
    // same path.
    std::string Data(const std::string& Relative = "") const { return Root.Path("data/" + Relative); }

    TTempFolder Root;
};

// Name becomes part of the test's name, for which GoogleTest takes letters, digits and
// underscores. Shown holds line endings only: the test adds "\n" but does not check where the line
// starts.
struct TListCase {
    const char* Name;
    std::string List;
    int Status;
    std::vector<std::string> Shown; // lines the output holds
};

// VloomListsTest already derives from testing::Test, so only the parameter is added; TestWithParam
// would bring in a second testing::Test base.
class ListFormatTest : public VloomListsTest, public testing::WithParamInterface<TListCase> {};

TEST_P(ListFormatTest, IsRecognisedFromItsContent)
{
    const TListCase& Case = GetParam();
    // The list must lie in the data folder, because its names are looked up relative to the list's
    // own folder.
    const std::string List = Root.Make("data/list", Case.List);
    const TRun Checked = RunVloomWith({"check", List});
    EXPECT_EQ(Checked.Status, Case.Status) << Checked.Out;
    for (const std::string& Line : Case.Shown)
        EXPECT_TRUE(Has(Checked.Out, Line + "\n")) << Line << "\nin\n" << Checked.Out;
}

// Each case differs from a passing one in one respect. Both backslash cases carry the sum of
// sub/b, so a reader that took the backslash for a slash would pass with status 0; only in a
// checkfile does sub\b mean sub/b. The path ../data/a comes back to a file that exists and
// matches, yet it is refused for how it is written. In MixedFormats both the checkfile record and
// the plain text count as unreadable, hence 2 lines.
INSTANTIATE_TEST_SUITE_P(
    Formats, ListFormatTest,
    testing::Values(
        TListCase{"Md5sum",
                  std::string(SumOfA) + "  a\n" + SumOfB + " *sub/b\n",
                  0,
                  {"2 files tested.", "EVERY FILE APPEARS OK!"}},
        TListCase{"Md5sumUpperCase", std::string(SumOfAUpper) + "  a\n", 0, {"EVERY FILE APPEARS OK!"}},
        TListCase{"Bsd",
                  "MD5 (a) = " + std::string(SumOfAUpper) + "\nMD5 (sub/c) = " + SumOfC + "\n",
                  0,
                  {"2 files tested.", "EVERY FILE APPEARS OK!"}},
        TListCase{"Openssl",
                  "MD5(a)= " + std::string(SumOfAUpper) + "\nMD5(sub/c)= " + SumOfC + "\n",
                  0,
                  {"2 files tested.", "EVERY FILE APPEARS OK!"}},
        // The first record sets the format: a BSD line in openssl's list is no record.
        TListCase{"OpensslThenBsd",
                  "MD5(a)= " + std::string(SumOfA) + "\nMD5 (sub/c) = " + SumOfC + "\n",
                  1,
                  {"1 files tested.", "1 lines of the checkfile could not be read as records."}},
        TListCase{"Checkfile",
                  "; header\r\n" + std::string(SumOfA) + "|a\r\n" + SumOfB + "|sub\\b\r\n",
                  0,
                  {"2 files tested."}},
        // A checkfile compares its sums as text.
        TListCase{"CheckfileUpperCase",
                  std::string(SumOfAUpper) + "|a\r\n",
                  1,
                  {"1 files MD5 sums did not match! Either these files were damaged or they were modified."}},
        // The first record sets the format; a checkfile record in an md5sum list is no record.
        TListCase{"MixedFormats",
                  std::string(SumOfA) + "  a\n" + SumOfB + "|sub\\b\nnot a record\n",
                  1,
                  {"1 files tested.", "2 lines of the checkfile could not be read as records."}},
        // In md5sum's lines a backslash belongs to the name.
        TListCase{"Md5sumBackslash",
                  std::string(SumOfB) + "  sub\\b\n",
                  1,
                  {"1 files could not be tested. Either they could not be opened or were not there."}},
        TListCase{"Md5sumEscapedBackslash", "\\" + std::string(SumOfB) + "  sub\\\\b\n", 1, {"No files were tested."}},
        TListCase{"Md5sumClimbingOut",
                  std::string(SumOfA) + "  ../data/a\n",
                  1,
                  {"ERROR: Path leads outside the checkfile's folder (../data/a)"}}),
    [](const testing::TestParamInfo<TListCase>& Info) { return Info.param.Name; });

TEST_F(VloomListsTest, BaseAndStandardInputPlaceTheListElsewhere)
{
    const std::string List = std::string(SumOfA) + "  a\n" + SumOfB + "  sub/b\n";
    const std::string Kept = Root.Make("kept.md5", List);

    // The list lies beside the data folder, so without a base its names are looked up where no
    // such files are.
    const TRun Beside = RunVloomWith({"check", Kept});
    EXPECT_EQ(Beside.Status, 1);

    const TRun Based = RunVloomWith({"check", "--base", Data(), Kept});
    EXPECT_EQ(Based.Status, 0) << Based.Out;
    EXPECT_TRUE(Has(Based.Out, "OK: " + Data("a") + "\n")) << Based.Out;

    // The base ends in three slashes here, yet the reported path has one. The heading names the
    // list "-", as it was given.
    const TRun Piped = RunVloomWith({"check", "-b", Data() + "//", "-"}, List);
    EXPECT_EQ(Piped.Status, 0) << Piped.Out;
    EXPECT_TRUE(Has(Piped.Out, "Testing MD5 sums in -\n"));
    EXPECT_TRUE(Has(Piped.Out, "OK: " + Data("sub/b") + "\n")) << Piped.Out;

    // Audit reads the list a second time, which standard input cannot give.
    EXPECT_EQ(RunVloomWith({"check", "--audit", "-"}, List).Status, 2);
}

// A base that is no folder fails every record alike: one line says why, and nothing is tested.
TEST_F(VloomListsTest, BaseThatIsNoFolderIsOneError)
{
    const std::string List = std::string(SumOfA) + "  a\n" + SumOfB + "  sub/b\n";
    const std::string Kept = Root.Make("kept.md5", List);
    const std::string Missing = Root.Path("gone");
    // A raw escape character in the folder's name must reach standard error as the text \x1b, not
    // as a control code.
    const std::string Escaped = Root.Path("\x1b[2J");
    // Err is the message without the "vloom: " that the loop adds. The last two cases give a file
    // as the base, once with a slash after its name, and both must say that it is no folder.
    for (const auto& [Arguments, Err] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"check", "--base", Missing, Kept}, Missing + ": No such file or directory"},
             {{"check", "--audit", "--base", Missing, Kept}, Missing + ": No such file or directory"},
             {{"check", "--json", "-b", Missing, "-"}, Missing + ": No such file or directory"},
             {{"check", "--base", Escaped, Kept}, Root.Path("\\x1b[2J") + ": No such file or directory"},
             {{"check", "--base", Kept, Kept}, Kept + ": Not a directory"},
             {{"check", "--base", Data("a/"), Kept}, Data("a/") + ": Not a directory"}}) {
        // List is passed as standard input each time, but only the case with "-" has use for it.
        const TRun Checked = RunVloomWith(Arguments, List);
        EXPECT_EQ(Checked.Err, "vloom: " + Err + "\n") << Arguments[2];
        // Nothing goes to standard output, with --json neither: the base is refused before the
        // heading and before the first record.
        EXPECT_EQ(Checked.Out, "") << Arguments[2];
        // Status 2 means the check could not be done; 1 would mean that it was done and found
        // something.
        EXPECT_EQ(Checked.Status, 2) << Arguments[2];
    }
}

// Tested names the records in the order of the list, not in that of Paths, since the output is
// compared in sequence.
struct TSelectionCase {
    const char* Name;
    std::vector<std::string> Paths; // "@" stands for the data folder
    std::vector<std::string> Tested;
};

class SelectionTest : public VloomListsTest, public testing::WithParamInterface<TSelectionCase> {};

TEST_P(SelectionTest, TestsOnlyTheRecordsAtOrBelowThePaths)
{
    const std::string List = Root.Make("data/list.md5", std::string(SumOfA) + "  a\n" + SumOfB + "  sub/b\n" + SumOfC
                                                            + "  sub/c\n" + SumOfA + "  subx/a\n");
    // The paths follow the list as further arguments. "@sub" becomes the absolute path of
    // data/sub, while the others stay relative and are meant from the list's folder, not from the
    // current one.
    std::vector<std::string> Arguments{"check", List};
    for (const std::string& Path : GetParam().Paths)
        Arguments.push_back(Path.starts_with('@') ? Data() + Path.substr(1) : Path);

    const TRun Checked = RunVloomWith(Arguments);

    // The lines expected right after the heading, one for each selected record.
    std::string Expected;
    for (const std::string& Tested : GetParam().Tested)
        Expected += "OK: " + Data(Tested) + "\n";
    // Skips the heading, then compares as many characters as Expected has. With nothing expected
    // this compares two empty strings, and a record too many after the expected ones would not
    // show either; the count below covers both.
    EXPECT_EQ(Checked.Out.substr(Checked.Out.find('\n') + 1, Expected.size()), Expected) << Checked.Out;
    const std::size_t Count = GetParam().Tested.size();
    // The "\n" in front pins the start of the line, so that "2 files tested." is not found inside
    // "12 files tested.".
    EXPECT_TRUE(
        Has(Checked.Out, Count == 0 ? "\nNo files were tested.\n" : "\n" + std::to_string(Count) + " files tested.\n"));
    // Selecting nothing is a failure, so a mistyped path cannot pass for a good check.
    EXPECT_EQ(Checked.Status, GetParam().Tested.empty() ? 1 : 0);
}

// The case "su" guards the folder boundary: sub and subx both start with it, but neither lies
// below it. The case "sub" guards the same from the other side, as subx/a must stay out.
INSTANTIATE_TEST_SUITE_P(Paths, SelectionTest,
                         testing::Values(TSelectionCase{"Folder", {"sub"}, {"sub/b", "sub/c"}},
                                         TSelectionCase{"File", {"sub/c"}, {"sub/c"}},
                                         TSelectionCase{"Several", {"a", "subx"}, {"a", "subx/a"}},
                                         TSelectionCase{"Absolute", {"@sub"}, {"sub/b", "sub/c"}},
                                         TSelectionCase{"DotsAndSlashes", {"./sub//"}, {"sub/b", "sub/c"}},
                                         TSelectionCase{"BaseItself", {"."}, {"a", "sub/b", "sub/c", "subx/a"}},
                                         TSelectionCase{"NamePrefixIsNoFolder", {"su"}, {}},
                                         TSelectionCase{"Nothing", {"none"}, {}}),
                         [](const testing::TestParamInfo<TSelectionCase>& Info) { return Info.param.Name; });

// A path that selects no record is named on standard error (an object with --json) and
// fails the check, however well the other records match.
TEST_F(VloomListsTest, APathThatSelectsNoRecordIsNamedAndFails)
{
    const std::string List = Root.Make("data/list.md5", std::string(SumOfA) + "  a\n" + SumOfB + "  sub/b\n");
    const std::string Odd = "no\x1bhere";

    // Here sub selects sub/b, so one file is tested and matches while two paths select nothing.
    // Both are named in the order given, the second with its escape character made visible.
    const TRun Quiet = RunVloomWith({"check", "-q", List, "sub", "nothere", Odd});
    EXPECT_EQ(Quiet.Err, "vloom: nothere: no file in the list lies there\nvloom: " + TerminalSafe(Odd)
                             + ": no file in the list lies there\n");
    // The line of full success must not appear although the one tested file matched.
    EXPECT_FALSE(Has(Quiet.Out, "EVERY FILE APPEARS OK!")) << Quiet.Out;
    EXPECT_TRUE(Has(Quiet.Out, "1 files tested.")) << Quiet.Out;
    EXPECT_EQ(Quiet.Status, 1);

    const TRun Json = RunVloomWith({"check", "--json", List, "nothere"});
    EXPECT_TRUE(
        Has(Json.Out, "{\"path\":\"nothere\",\"result\":\"unmatched\",\"error\":\"no file in the list lies there\"}\n"))
        << Json.Out;
    // With --json the unmatched path is told in the output alone, so standard error stays empty.
    EXPECT_EQ(Json.Err, "");
    EXPECT_EQ(Json.Status, 1);

    // With --status the exit status is the only sign, so the same list is run with and without the
    // unmatched path: 1 and 0.
    EXPECT_EQ(RunVloomWith({"check", "--status", List, "sub", "nothere"}).Status, 1);
    EXPECT_EQ(RunVloomWith({"check", "--status", List, "sub"}).Status, 0);
}

// An audit limited to paths looks for new files only below them; a folder named as the
// checkfile is searched like any other.
TEST_F(VloomListsTest, AuditWithPathsLooksOnlyBelowThem)
{
    const std::string List = Root.Make("data/list.md5", std::string(SumOfA) + "  a\n" + SumOfB + "  sub/b\n" + SumOfC
                                                            + "  sub/c\n" + SumOfA + "  subx/a\n");
    // Of these four unlisted files only the two below data/sub may be reported; subx/new and
    // photos/2025 lie outside the selected path.
    Root.Make("data/sub/new", "n");
    // A folder with the checkfile's name, not a file: leaving it out by name would hide what is
    // inside.
    Root.Make(std::string("data/sub/") + CheckFileName + "/inside", "n");
    Root.Make("data/subx/new", "n");
    Root.Make("data/photos/2025", "n");

    const TRun Audit = RunVloomWith({"check", "-q", "--audit", List, "sub"});
    std::vector<std::string> New;
    std::istringstream Lines(Audit.Out);
    // Keeps the path after "NEW: ", which is five characters long.
    for (std::string Line; std::getline(Lines, Line);)
        if (Line.starts_with("NEW: "))
            New.push_back(Line.substr(5));
    // Sorted because the order of the walk is not the point here. By bytes the checkfile's name,
    // in capitals, comes before "new".
    std::sort(New.begin(), New.end());
    EXPECT_EQ(New, (std::vector<std::string>{Data("sub/") + CheckFileName + "/inside", Data("sub/new")})) << Audit.Out;
    EXPECT_TRUE(Has(Audit.Out, "2 files are not listed in the checkfile.")) << Audit.Out;
    EXPECT_EQ(Audit.Status, 1);

    // A selected file has nothing below it, so its unlisted neighbour data/sub/new is not looked
    // for.
    EXPECT_FALSE(Has(RunVloomWith({"check", "-q", "--audit", List, "sub/b"}).Out, "NEW: "));
}

// --json shows each unlisted file as a "left-out" result and counts them as "new" in the
// summary, whose verdict the exit status follows.
TEST_F(VloomListsTest, AuditInJsonShowsUnlistedFilesAndCountsThem)
{
    // Leaves out subx/a, the one unlisted file. The list lies in the searched folder too, but it
    // does not count as new.
    const std::string List =
        Root.Make("data/list.md5", std::string(SumOfA) + "  a\n" + SumOfB + "  sub/b\n" + SumOfC + "  sub/c\n");

    const TRun Audit = RunVloomWith({"check", "--json", "--audit", List});
    EXPECT_TRUE(Has(Audit.Out, "{\"path\":\"" + Data("subx/a") + "\",\"result\":\"left-out\"}\n")) << Audit.Out;
    // The three listed files match, so the status of 1 comes from "new" alone.
    EXPECT_TRUE(Has(Audit.Out, "{\"summary\":{\"tested\":3,\"unreadable\":0,\"mismatched\":0,\"unreadable_lines\":0,"
                               "\"new\":1}}\n"))
        << Audit.Out;
    EXPECT_EQ(Audit.Status, 1);

    // With subx gone nothing is unlisted. The same list must now pass, and "new" stays in the
    // summary with 0.
    std::filesystem::remove_all(Data("subx"));
    const TRun Clean = RunVloomWith({"check", "--json", "--audit", List});
    EXPECT_TRUE(Has(Clean.Out, "\"new\":0}}\n")) << Clean.Out;
    EXPECT_EQ(Clean.Status, 0) << Clean.Out;
}

// The list is no new file to its own audit, under whatever name the walk meets it.
TEST_F(VloomListsTest, AuditLeavesOutTheListUnderAnyName)
{
    const std::string List = Root.Make("data/list.md5", std::string(SumOfA) + "  a\n" + SumOfB + "  sub/b\n" + SumOfC
                                                            + "  sub/c\n" + SumOfA + "  subx/a\n");
    // The target is relative to the link's own folder, so from data/sub it leads to data/list.md5.
    std::filesystem::create_symlink("../list.md5", Data("sub/linked.md5"));
    // A hard link is the same file under an unrelated path. Neither comparing paths nor resolving
    // links would recognise it as the list; only the file's identity can.
    ASSERT_EQ(link(List.c_str(), Data("subx/hard.md5").c_str()), 0);

    const TRun Audit = RunVloomWith({"check", "-q", "--audit", List});
    EXPECT_FALSE(Has(Audit.Out, "NEW: ")) << Audit.Out;
    EXPECT_EQ(Audit.Status, 0) << Audit.Out;
}

// A list written inside the folder it describes is not listed by the next make, so a
// check of it keeps passing.
TEST_F(VloomListsTest, AListInsideItsFolderIsNotListedAgain)
{
    const std::string List = Data("list.md5");
    // Two runs, because only the second finds the list already in the folder and could take it in
    // as a file to hash.
    for (int Run = 0; Run < 2; ++Run) {
        const TRun Made = RunVloomWith({"make", "-q", "-o", List, Data()});
        EXPECT_EQ(Made.Status, 0) << Made.Out << Made.Err;
    }
    // A list that held its own sum could never match, since writing the sum changes the contents.
    EXPECT_FALSE(Has(ReadBytes(List), "list.md5"));
    const TRun Checked = RunVloomWith({"check", "-q", List});
    EXPECT_EQ(Checked.Status, 0) << Checked.Out;
}

// A link that leads nowhere or to itself is left out and says so, in text and in JSON.
TEST_F(VloomListsTest, LinksThatCannotBeFollowedAreLeftOut)
{
    // The first link's target does not exist (ENOENT); the second points to itself and can never
    // be resolved (ELOOP). The files b and c beside them are still hashed.
    std::filesystem::create_symlink("missing", Data("sub/dangling"));
    std::filesystem::create_symlink("self", Data("sub/self"));
    const std::string Line = "Left out: a link that cannot be followed: ";

    const TRun Quiet = RunVloomWith({"make", "-q", "-o", Root.Path("made.md5"), Data("sub")});
    // Left-out files are shown even with -q. The reason is taken from SystemErrorText, so the test
    // does not depend on the system's wording.
    EXPECT_TRUE(Has(Quiet.Out, "File: dangling\n" + Line + SystemErrorText(ENOENT) + "\n")) << Quiet.Out;
    EXPECT_TRUE(Has(Quiet.Out, "File: self\n" + Line + SystemErrorText(ELOOP) + "\n")) << Quiet.Out;
    // The list was made, but it does not cover everything in the folder, hence 1 and not 0.
    EXPECT_EQ(Quiet.Status, 1);

    const TRun Json = RunVloomWith({"make", "--json", "-o", Root.Path("made.md5"), Data("sub")});
    // JSON gives the full path, where the text output names the file relative to the folder.
    EXPECT_TRUE(Has(Json.Out, "{\"path\":\"" + Data("sub/dangling") + "\",\"error\":\"" + Line + SystemErrorText(ENOENT)
                                  + "\"}\n"))
        << Json.Out;
    EXPECT_TRUE(Has(Json.Out, "\"left_out\":2,")) << Json.Out;
    EXPECT_EQ(Json.Status, 1);
}

TEST_F(VloomListsTest, StatusPrintsNothing)
{
    const std::string Good = Root.Make("data/good.md5", std::string(SumOfA) + "  a\n");
    // Fails in two ways, by a wrong sum and by a line that is no record; with --status neither may
    // print anything.
    const std::string Bad = Root.Make("data/bad.md5", std::string(SumOfB) + "  a\nnot a record\n");
    for (const auto& [List, Status] : {std::pair{Good, 0}, std::pair{Bad, 1}}) {
        const TRun Checked = RunVloomWith({"check", "--status", List});
        EXPECT_EQ(Checked.Status, Status);
        EXPECT_EQ(Checked.Out, "");
        EXPECT_EQ(Checked.Err, "");
    }
    // A list that cannot be opened gives 2, so a script can tell it from files that failed, even
    // without output.
    EXPECT_EQ(RunVloomWith({"check", "--status", Data("none.md5")}).Status, 2);
}

TEST_F(VloomListsTest, IgnoreMissingSkipsOnlyFilesThatAreNotThere)
{
    // A folder exists but cannot be read as a file.
    const std::string List =
        Root.Make("data/list.md5", std::string(SumOfA) + "  a\n" + SumOfB + "  gone\n" + SumOfC + "  sub\n");
    // Without the option the missing file and the folder sub both count, which makes 2.
    const TRun Counted = RunVloomWith({"check", List});
    EXPECT_TRUE(Has(Counted.Out, "ERROR: Could not open file (" + Data("gone") + ")\n")) << Counted.Out;
    EXPECT_TRUE(Has(Counted.Out, "\n2 files could not be tested.")) << Counted.Out;

    // The option covers only what is not there. The folder still counts as 1 and keeps the status
    // at 1.
    const TRun Ignored = RunVloomWith({"check", "--ignore-missing", List});
    EXPECT_FALSE(Has(Ignored.Out, "gone")) << Ignored.Out;
    EXPECT_TRUE(Has(Ignored.Out, "(" + Data("sub") + ")\n")) << Ignored.Out;
    EXPECT_TRUE(Has(Ignored.Out, "\n1 files tested.\n1 files could not be tested.")) << Ignored.Out;
    EXPECT_EQ(Ignored.Status, 1);

    Root.Make("data/missing.md5", std::string(SumOfA) + "  a\n" + SumOfB + "  gone\n");
    // Here the missing file was the only trouble, so the check passes on the one file that
    // matched.
    EXPECT_EQ(RunVloomWith({"check", "--ignore-missing", Data("missing.md5")}).Status, 0);
}

TEST_F(VloomListsTest, WarnNamesEachLineThatIsNoRecord)
{
    const std::string List =
        Root.Make("data/list.md5", std::string(SumOfA) + "  a\nnonsense\n\n" + SumOfB + "  sub/b\n" + SumOfA + " a\n");
    const TRun Warned = RunVloomWith({"check", "-w", List});
    EXPECT_EQ(Warned.Err, "vloom: " + List + ": line 2: not a record\nvloom: " + List + ": line 5: not a record\n");
    EXPECT_EQ(Warned.Status, 1);
    // Without -w the bad lines are not named on standard error.
    EXPECT_EQ(RunVloomWith({"check", List}).Err, "");
    // A list from standard input is named "-" in the warning. Options are also taken after the
    // list's name.
    EXPECT_EQ(RunVloomWith({"check", "-w", "-", "--base", Data()}, "junk\n").Err, "vloom: -: line 1: not a record\n");
}

TEST_F(VloomListsTest, JsonWritesOnlyObjects)
{
    // One line for each outcome in turn: a match, a mismatch because sub/b holds "b", a missing
    // file, and a line that is no record.
    const std::string List =
        Root.Make("data/list.md5", std::string(SumOfA) + "  a\n" + SumOfA + "  sub/b\n" + SumOfA + "  gone\nxx\n");
    const TRun Checked = RunVloomWith({"check", "--json", List});
    // Compared as a whole, so a stray heading or text line would fail. A mismatch still counts as
    // tested, a missing file only as unreadable, and the bad line gets no object of its own, just
    // its place in the summary.
    EXPECT_EQ(Checked.Out,
              "{\"path\":\"" + Data("a") + "\",\"result\":\"ok\",\"expected\":\"" + SumOfA + "\",\"calculated\":\""
                  + SumOfA + "\"}\n{\"path\":\"" + Data("sub/b") + "\",\"result\":\"mismatch\",\"expected\":\"" + SumOfA
                  + "\",\"calculated\":\"" + SumOfB + "\"}\n{\"path\":\"" + Data("gone")
                  + "\",\"result\":\"missing\",\"expected\":\"" + SumOfA
                  + "\",\"error\":\"Could not open file\"}\n"
                    "{\"summary\":{\"tested\":2,\"unreadable\":1,\"mismatched\":1,\"unreadable_lines\":1}}\n");
    EXPECT_EQ(Checked.Status, 1);

    const TRun Made = RunVloomWith({"make", "--json", "--output", Root.Path("made.md5"), Data("sub")});
    EXPECT_EQ(Made.Out, "{\"path\":\"" + Data("sub/b") + "\",\"md5\":\"" + SumOfB + "\"}\n{\"path\":\"" + Data("sub/c")
                            + "\",\"md5\":\"" + SumOfC
                            + "\"}\n{\"summary\":{\"hashed\":2,\"left_out\":0,\"checkfile\":\"" + Root.Path("made.md5")
                            + "\"}}\n")
        << Made.Out;
}

TEST_F(VloomListsTest, OutputReplacesTheFileAtomicallyAndKeepsAProtectedOne)
{
    const std::string Kept = Root.Make("lists/data.md5", "old\n");
    // A mode that a newly created file would not usually get, so the check below shows that it was
    // carried over from the old list.
    ASSERT_EQ(chmod(Kept.c_str(), 0640), 0);

    const TRun Made = RunVloomWith({"make", "--format", "md5sum", "-o", Kept, Data("sub")});
    EXPECT_EQ(Made.Status, 0) << Made.Err;
    EXPECT_EQ(ReadBytes(Kept), std::string(SumOfB) + "  b\n" + SumOfC + "  c\n");
    struct stat Status {};
    ASSERT_EQ(stat(Kept.c_str(), &Status), 0);
    // The mask removes the file type bits, which st_mode holds beside the permissions.
    EXPECT_EQ(Status.st_mode & 0777, 0640u);
    // The old list's name is the only entry, so no temporary file stays behind.
    EXPECT_EQ(std::vector<std::string>{"data.md5"}, ListingOrder(Root.Path("lists")));
    // With -o the list goes only there; the usual checkfile in the folder is not written as well.
    EXPECT_FALSE(std::filesystem::exists(Data("sub/") + CheckFileName));
    EXPECT_EQ(RunVloomWith({"check", "--base", Data("sub"), Kept}).Status, 0);

    // Refused before the walk: no file is listed, let alone hashed.
    ASSERT_EQ(chmod(Kept.c_str(), 0444), 0);
    // The folder lists is still writable, so replacing the entry by a rename would work. The
    // refusal has to come from the file's own mode.
    const TRun Refused = RunVloomWith({"make", "-o", Kept, Data()});
    EXPECT_EQ(Refused.Status, 2);
    EXPECT_EQ(Refused.Err, "vloom: Cannot create file \"" + Kept + "\". Permission denied.\n");
    EXPECT_EQ(Refused.Out, "");
    EXPECT_EQ(ReadBytes(Kept), std::string(SumOfB) + "  b\n" + SumOfC + "  c\n");

    // The same rule for the list's usual place, without -o: a read-only checkfile is kept, and no
    // file is listed.
    const std::string Checkfile = Data("sub/") + CheckFileName;
    WriteBytes(Checkfile, "; kept\r\n");
    ASSERT_EQ(chmod(Checkfile.c_str(), 0444), 0);
    const TRun InFolder = RunVloomWith({"make", Data("sub")});
    EXPECT_EQ(InFolder.Status, 2);
    EXPECT_EQ(InFolder.Err, "vloom: Cannot create file \"" + Checkfile + "\". Permission denied.\n");
    EXPECT_EQ(InFolder.Out, "");
}

// The reader holds the FIFO open before the run, as "cat fifo &" does; the FIFO gets
// the list and stays a FIFO, and nothing claims the list was saved.
TEST_F(VloomListsTest, OutputIntoAFifoReachesItsReader)
{
    const std::string Fifo = Root.Path("fifo");
    ASSERT_EQ(mkfifo(Fifo.c_str(), 0644), 0);
    // Must be open before the run, because opening a FIFO for writing waits for a reader and both
    // ends are in this one thread. On Linux O_RDWR opens at once, and O_NONBLOCK makes the read
    // below return instead of waiting when nothing was written.
    const int Reader = open(Fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(Reader, 0);

    const TRun Made = RunVloomWith({"make", "-q", "--format", "md5sum", "-o", Fifo, Data("sub")});

    // The list is two lines of 36 bytes, 72 in all. That fits this buffer and the FIFO's own, so
    // the run can finish writing before anything is read.
    char Buffer[256];
    const ssize_t Got = read(Reader, Buffer, sizeof Buffer);
    close(Reader);
    EXPECT_EQ(Made.Status, 0) << Made.Err;
    EXPECT_EQ(Made.Out, "Operation complete.\n");
    // read gives -1 when the FIFO is empty. The length is then 0 and the comparison fails, where
    // the cast alone would give a huge length.
    EXPECT_EQ(std::string(Buffer, Got > 0 ? static_cast<std::size_t>(Got) : 0),
              std::string(SumOfB) + "  b\n" + SumOfC + "  c\n");
    struct stat Status {};
    // Had the list been put in place by a rename, as for a plain file, a regular file would now
    // stand here.
    ASSERT_EQ(lstat(Fifo.c_str(), &Status), 0);
    EXPECT_TRUE(S_ISFIFO(Status.st_mode));
}

TEST_F(VloomListsTest, DotsAndSlashesLeaveTheReportedPath)
{
    // Data() ends in a slash, so the argument ends in data/.//sub//./ and must be reported as
    // data/sub/.
    const TRun Made = RunVloomWith({"make", "-q", Data() + ".//sub//./"});
    EXPECT_EQ(Made.Status, 0);
    EXPECT_EQ(Made.Out, "Operation complete.  Check file saved to " + Data("sub/") + CheckFileName + "\n");
}

// In Summary the "@" is replaced wherever it stands, also within the quoted error message.
struct TJsonFailureCase {
    const char* Name;
    std::vector<std::string> Arguments; // "@" stands for the data folder
    std::string Summary;                // likewise
};

class JsonFailureTest : public VloomListsTest, public testing::WithParamInterface<TJsonFailureCase> {};

// A script reading --json always finds the summary last, with the reason when nothing
// could be done.
TEST_P(JsonFailureTest, EndsWithASummaryThatSaysWhy)
{
    const std::string Kept = Root.Make("data/kept.md5", "old\n");
    // Read-only for the case that makes a list over it; the other cases do not touch it.
    ASSERT_EQ(chmod(Kept.c_str(), 0444), 0);
    Root.MakeFolder("data/empty");
    // Replaces each "@" by Data(), which ends in a slash: "@kept.md5" becomes the full path of
    // data/kept.md5. The search goes on from the start of the inserted text, so Data() itself must
    // hold no "@".
    const auto Filled = [this](std::string Text) {
        for (std::size_t At = Text.find('@'); At != std::string::npos; At = Text.find('@', At))
            Text.replace(At, 1, Data());
        return Text;
    };
    std::vector<std::string> Arguments;
    for (const std::string& Argument : GetParam().Arguments)
        Arguments.push_back(Filled(Argument));

    const TRun Run = RunVloomWith(Arguments);

    // The whole output is compared, so the summary is not just last but the only line.
    EXPECT_EQ(Run.Out, Filled(GetParam().Summary) + "\n");
    EXPECT_EQ(Run.Status, 2);
    // The reason goes to standard error too, for a reader who does not parse the JSON.
    EXPECT_NE(Run.Err, "");
}

// The counts are all 0 and "error" is added at the end. For make, "checkfile" names where the list
// would have gone, which without -o is the usual name inside the folder. Quotes within the message
// are escaped, as JSON requires.
INSTANTIATE_TEST_SUITE_P(
    Json, JsonFailureTest,
    testing::Values(
        TJsonFailureCase{"ListCannotBeReplaced",
                         {"make", "--json", "-o", "@kept.md5", "@sub"},
                         "{\"summary\":{\"hashed\":0,\"left_out\":0,\"checkfile\":\"@kept.md5\",\"error\":"
                         "\"Cannot create file \\\"@kept.md5\\\". Permission denied.\"}}"},
        TJsonFailureCase{"NoFiles",
                         {"make", "--json", "@empty"},
                         "{\"summary\":{\"hashed\":0,\"left_out\":0,\"checkfile\":\"@empty/VLOOM-sums.MD5\","
                         "\"error\":\"No files to work with!\"}}"},
        TJsonFailureCase{"ListCannotBeRead",
                         {"check", "--json", "@none.md5"},
                         "{\"summary\":{\"tested\":0,\"unreadable\":0,\"mismatched\":0,\"unreadable_lines\":0,"
                         "\"error\":\"Cannot open file \\\"@none.md5\\\". No such file or directory.\"}}"}),
    [](const testing::TestParamInfo<TJsonFailureCase>& Info) { return Info.param.Name; });

TEST_F(VloomListsTest, OutputToStandardOutputMovesTheListingToErrors)
{
    // The list takes standard output, so the "File:" lines have to go elsewhere or they would end
    // up in it.
    const TRun Made = RunVloomWith({"make", "--output", "-", Data("sub")});
    EXPECT_EQ(Made.Status, 0);
    EXPECT_TRUE(Made.Out.starts_with("; MD5 sums generated by Veriloom version ")) << Made.Out;
    // Without --format the records are in the checkfile's own form: a bar between sum and name,
    // and CR LF at the end.
    EXPECT_TRUE(Made.Out.ends_with(std::string(SumOfB) + "|b\r\n" + SumOfC + "|c\r\n")) << Made.Out;
    // Nothing was saved anywhere: the run just tells that it is complete.
    EXPECT_EQ(Made.Err, "File: b\nFile: c\nOperation complete.\n");
    EXPECT_FALSE(std::filesystem::exists(Data("sub/") + CheckFileName));

    // With -q the "File:" lines go, but the closing line stays.
    EXPECT_EQ(RunVloomWith({"make", "-q", "--output", "-", Data("sub")}).Err, "Operation complete.\n");
}

TEST_F(VloomListsTest, ProgressOptionsOverrideTheTerminal)
{
    // Carriage return, then the terminal's code to erase to the end of the line. It marks a
    // redrawn progress line whatever the figures in it.
    constexpr char Redrawn[] = "\r\033[K";
    const std::string List = Root.Make("data/list.md5", std::string(SumOfA) + "  a\n");
    struct TCase {
        std::vector<std::string> Options;
        bool Terminal;
        bool Shown;
    };
    // Without options the terminal decides. --progress shows the line without a terminal,
    // --no-progress hides it on one, and --status does so as well, since it prints nothing.
    for (const TCase& Case : {TCase{{}, false, false}, TCase{{"--progress"}, false, true}, TCase{{}, true, true},
                              TCase{{"--no-progress"}, true, false}, TCase{{"--status"}, true, false}}) {
        std::vector<std::string> Arguments{"check"};
        Arguments.insert(Arguments.end(), Case.Options.begin(), Case.Options.end());
        Arguments.push_back(List);
        const TRun Checked = RunVloomWith(Arguments, "", Case.Terminal);
        EXPECT_EQ(Has(Checked.Err, Redrawn), Case.Shown) << testing::PrintToString(Case.Options) << Case.Terminal;
        // Progress never goes to standard output, where it would mix with results that a script
        // reads.
        EXPECT_FALSE(Has(Checked.Out, Redrawn));
    }
}

} // namespace
