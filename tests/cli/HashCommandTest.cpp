// vloom hash against md5sum, both ways, with names that need escaping; and standard input.
#include "ChildProcess.h"
#include "CoreTestSupport.h"
#include "TestFiles.h"
#include "cli/Vloom.h"
#include "core/ChecksumLists.h"
#include "hash/CryptoAPI.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

// Names md5sum writes plainly and names it escapes, each with a content of its own.
const std::vector<std::string> AwkwardNames = {
    "sp ace", "new\nline", "back\\slash", "cr\rx",          "*star",        " lead",
    "trail ", "tab\tx",    "\\n",         "two\n\nlines\\", "\xc3\xbc.txt", "\xff\xfe",
};

// Gives each test a folder with the awkward names in it. Sums keeps the digest HashFile computed
// for each name, so that lists can be compared with it by name.
class HashRoundTripTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (std::size_t Index = 0; Index < AwkwardNames.size(); ++Index) {
            const std::string Path = Files.Make(AwkwardNames[Index], "content " + std::to_string(Index));
            ASSERT_EQ(HashFile(HashTypeMD5, Path, Sums[AwkwardNames[Index]]), HashErrNone);
        }
    }

    TProgramRun Run(std::vector<std::string> Command, const std::string& Input = "")
    {
        return RunProgram(Command, Files.Path(), Input);
    }

    // Both programs get the names in the same order, so their outputs can be compared as whole
    // texts. The "--" ends the options before the first name.
    std::vector<std::string> Command(std::vector<std::string> Start) const
    {
        Start.push_back("--");
        Start.insert(Start.end(), AwkwardNames.begin(), AwkwardNames.end());
        return Start;
    }

    TTempFolder Files;
    std::map<std::string, std::string> Sums;
};

TEST_F(HashRoundTripTest, WritesWhatMd5sumWritesAndMd5sumChecksIt)
{
    const TProgramRun Hashed = Run(Command({VLOOM_PROGRAM, "hash"}));
    ASSERT_EQ(Hashed.Status, 0) << Hashed.Err;
    const TProgramRun Reference = Run(Command({"md5sum"}));
    ASSERT_EQ(Reference.Status, 0) << Reference.Err;
    EXPECT_EQ(Hashed.Out, Reference.Out);

    const TProgramRun Checked = Run({"md5sum", "-c", "--strict", "-"}, Hashed.Out);
    EXPECT_EQ(Checked.Status, 0) << Checked.Out << Checked.Err;
    EXPECT_EQ(Checked.Err, "");

    // The changed file is one whose name is escaped in the list. Status 1 shows that md5sum found
    // it under its real name and noticed the new content.
    Files.Make("new\nline", "changed");
    EXPECT_EQ(Run({"md5sum", "-c", "--strict", "-"}, Hashed.Out).Status, 1);
}

TEST_F(HashRoundTripTest, ReadsBackWhatMd5sumWrites)
{
    for (const auto& [Options, Format] : {std::pair(std::vector<std::string>{"md5sum"}, TListFormat::Md5sum),
                                          std::pair(std::vector<std::string>{"md5sum", "--tag"}, TListFormat::Bsd)}) {
        const TProgramRun Listed = Run(Command(Options));
        ASSERT_EQ(Listed.Status, 0) << Listed.Err;
        std::map<std::string, std::string> Read;
        std::istringstream Lines(Listed.Out);
        // Splitting at newlines is enough even for "new\nline", because md5sum writes a newline in
        // a name as a backslash and an n.
        for (std::string Line; std::getline(Lines, Line);) {
            TCheckfileRecord Record;
            EXPECT_TRUE(ParseListLine(Line, std::nullopt, Record)) << Line;
            EXPECT_EQ(Record.Format, Format) << Line;
            Read[Record.RelativePath] = Record.ExpectedSum;
        }
        // Comparing whole maps also catches a name that is missing, added or wrongly unescaped.
        EXPECT_EQ(Read, Sums);
    }
}

// Named on purpose, a pipe (bash's <(...)), standard input as /dev/stdin and a file of
// /proc that says it is empty are read to their ends, as md5sum reads them.
TEST_F(HashRoundTripTest, ReadsPipesDevicesAndSizelessFilesAsMd5sumDoes)
{
    // bash takes the word after the script as $0, so "$@" is the program and its options. The
    // script adds the three inputs after them.
    const std::string Script = "\"$@\" <(printf 'from a pipe') /dev/stdin /proc/version";
    const TProgramRun Hashed = Run({"bash", "-c", Script, "bash", VLOOM_PROGRAM, "hash"}, "from standard input");
    ASSERT_EQ(Hashed.Status, 0) << Hashed.Err;
    const TProgramRun Reference = Run({"bash", "-c", Script, "bash", "md5sum"}, "from standard input");
    ASSERT_EQ(Reference.Status, 0) << Reference.Err;
    EXPECT_EQ(Hashed.Out, Reference.Out);
    // Equal outputs alone would not show that each of the three inputs got its line.
    EXPECT_EQ(std::count(Hashed.Out.begin(), Hashed.Out.end(), '\n'), 3);
}

TEST_F(HashRoundTripTest, SaysAFolderIsOne)
{
    Files.MakeFolder("sub");
    // The C locale keeps the system's error text in English, which the comparison below needs.
    const TProgramRun Hashed = Run({"env", "LC_ALL=C", VLOOM_PROGRAM, "hash", "sub"});
    EXPECT_EQ(Hashed.Status, 1);
    EXPECT_EQ(Hashed.Out, "");
    EXPECT_EQ(Hashed.Err, "vloom: sub: Is a directory\n");
}

TEST_F(HashRoundTripTest, HashesStandardInputUnderTheNameDash)
{
    // A real file called "-" holds other content than standard input. Were "-" taken for that
    // file, its digest would be that of "a" and not of "abc"; "./-" still reaches the file.
    Files.Make("-", "a");
    const TProgramRun Hashed = Run({VLOOM_PROGRAM, "hash", "-", "./-"}, "abc");
    EXPECT_EQ(Hashed.Status, 0) << Hashed.Err;
    EXPECT_EQ(Hashed.Out, std::string(SumOfAbc) + "  -\n" + SumOfA + "  ./-\n");
}

struct TRun {
    int Status;
    std::string Out;
    std::string Err;
};

// Calls RunVloom inside the test process, with string streams in place of the terminal. A null In
// stands for a closed standard input.
TRun RunWithInput(const std::vector<std::string>& Arguments, std::istream* In)
{
    std::ostringstream Out;
    std::ostringstream Err;
    TConsole Console{Out, Err};
    Console.In = In;
    const int Status = RunVloom(Arguments, Console);
    return {Status, Out.str(), Err.str()};
}

TEST(HashCommandTest, HashesAllOfALongInputAsTheSameFileHashes)
{
    std::string Content;
    // The lines run 0, 7919, 15838 and so on until at least 307200 bytes are reached. As the lines
    // differ, a piece that is dropped, repeated or swapped changes the content being hashed.
    for (int Index = 0; Content.size() < 300 * 1024; ++Index)
        Content += std::to_string(Index * 7919) + '\n';
    TTempFolder Folder;
    const std::string Path = Folder.Make("same", Content);
    for (const auto& [Name, Type] :
         {std::pair("md5", HashTypeMD5), std::pair("MD4", HashTypeMD4), std::pair("Adler32", HashTypeAdler32)}) {
        std::istringstream In(Content);
        const TRun Piped = RunWithInput({"hash", "-t", Name, "-", "-"}, &In);
        ASSERT_EQ(Piped.Status, 0) << Piped.Err;
        std::string Digest;
        ASSERT_EQ(HashFile(Type, Path, Digest), HashErrNone);
        std::string EmptyDigest;
        // Finishing a context that was never fed gives the digest of no bytes, which differs
        // between the types.
        THashContext Context{};
        ASSERT_EQ(HashInit(&Context, Type), HashErrNone);
        ASSERT_EQ(HashFinal(&Context, EmptyDigest), HashErrNone);
        // The second "-" finds the input at its end.
        EXPECT_EQ(Piped.Out, Digest + "  -\n" + EmptyDigest + "  -\n") << Name;
    }
}

TEST(HashCommandTest, EscapesNamesForEveryType)
{
    TTempFolder Folder;
    const std::string Path = Folder.Make("back\\slash", "a");
    const TRun Run = RunWithInput({"hash", "--type", "adler32", Path}, nullptr);
    // Adler-32 of "a" (97): the first sum is 1 + 97 = 98, the second 0 + 98 = 98, and 98 is
    // hexadecimal 62, hence 00620062. The leading backslash marks the line as escaped, and the one
    // in the name is doubled.
    EXPECT_EQ(Run.Out, "\\00620062  " + Folder.Path() + "/back\\\\slash\n");
}

// A closed standard input (no Console.In): the cause is named, as for "vloom check -".
TEST(HashCommandTest, ReportsAMissingStandardInput)
{
    const TRun Run = RunWithInput({"hash", "-"}, nullptr);
    EXPECT_EQ(Run.Status, 1);
    EXPECT_EQ(Run.Out, "");
    EXPECT_EQ(Run.Err, "vloom: -: Bad file descriptor\n");
}

} // namespace
