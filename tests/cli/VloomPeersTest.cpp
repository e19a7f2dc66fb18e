// The vloom program beside md5sum and python3: lists that pass from one to the other
// with awkward names, standard input, a folder only readable by the user, and --json
// read back by a JSON parser.
#include "ChildProcess.h"
#include "TestFiles.h"
#include "core/CheckfileFormat.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names md5sum must escape, or that a checkfile could not carry.
const std::vector<std::pair<std::string, std::string>> AwkwardFiles = {
    {"plain", "1"},       {"with space", "2"},        {"new\nline", "3"},
    {"back\\slash", "4"}, {"sub/both \\ and\n", "5"}, {"sub/\xff\xfe latin", "6"},
};

// Every file goes under data/ and none directly into Root. The tests depend on this: a list of
// bare names such as "plain" resolves in data but not in Root.
void MakeAwkwardTree(const TTempFolder& Root)
{
    for (const auto& [Name, Content] : AwkwardFiles)
        Root.Make("data/" + Name, Content);
}

// Takes the arguments by value, so the program can be put in front without touching the caller's
// list.
std::vector<std::string> Vloom(std::vector<std::string> Arguments)
{
    Arguments.insert(Arguments.begin(), VLOOM_PROGRAM);
    return Arguments;
}

TEST(VloomPeersTest, ChecksWhatMd5sumWrites)
{
    TTempFolder Root;
    MakeAwkwardTree(Root);
    // The "--" ends md5sum's options, so whatever follows is read as a file name.
    std::vector<std::string> Md5sum{"md5sum", "--"};
    for (const auto& File : AwkwardFiles)
        Md5sum.push_back(File.first);
    // Running inside data keeps the listed names relative to that folder, which the checks below
    // need.
    const TProgramRun Listed = RunProgram(Md5sum, Root.Path("data"));
    ASSERT_EQ(Listed.Status, 0) << Listed.Err;
    // Without an escaped name in the list, the rest would pass without testing how escapes are
    // read.
    ASSERT_NE(Listed.Out.find("\\"), std::string::npos) << "md5sum escaped no name";
    // Written only after md5sum has run, so the list does not name itself and the count stays at
    // 6.
    WriteBytes(Root.Path("data/sums.md5"), Listed.Out);

    const TProgramRun Checked = RunProgram(Vloom({"check", "sums.md5"}), Root.Path("data"));
    EXPECT_EQ(Checked.Status, 0) << Checked.Out << Checked.Err;
    EXPECT_NE(Checked.Out.find("\n6 files tested.\nEVERY FILE APPEARS OK!\n"), std::string::npos) << Checked.Out;

    // From standard input, against the current folder or --base.
    const TProgramRun Piped = RunProgram(Vloom({"check", "-"}), Root.Path("data"), Listed.Out);
    EXPECT_EQ(Piped.Status, 0) << Piped.Out;
    const TProgramRun Based = RunProgram(Vloom({"check", "--status", "--base", "data", "-"}), Root.Path(), Listed.Out);
    EXPECT_EQ(Based.Status, 0);
    EXPECT_EQ(Based.Out, "");
    // Without --base the names are looked up in Root, where none of them exists, so the same list
    // must fail.
    EXPECT_EQ(RunProgram(Vloom({"check", "--status", "-"}), Root.Path(), Listed.Out).Status, 1);

    // The changed file is the one with a newline in its name, so its escaped line has to lead back
    // to the right file.
    WriteBytes(Root.Path("data/new\nline"), "changed");
    EXPECT_EQ(RunProgram(Vloom({"check", "sums.md5"}), Root.Path("data")).Status, 1);
}

TEST(VloomPeersTest, Md5sumChecksWhatVloomWrites)
{
    TTempFolder Root;
    MakeAwkwardTree(Root);
    const TProgramRun Made = RunProgram(Vloom({"make", "--format", "md5sum", "--output", "-", "data"}), Root.Path());
    ASSERT_EQ(Made.Status, 0) << Made.Err;
    // With --output - the list goes to standard output only, and the described folder must gain no
    // checkfile.
    EXPECT_FALSE(std::filesystem::exists(Root.Path("data/") + CheckFileName));

    // --strict makes md5sum fail on a badly formatted line too, which it would otherwise only warn
    // about.
    const TProgramRun Checked = RunProgram({"md5sum", "--check", "--strict", "-"}, Root.Path("data"), Made.Out);
    EXPECT_EQ(Checked.Status, 0) << Made.Out << Checked.Out << Checked.Err;
    // One output line per file: a newline inside a name must stay escaped here, or the count would
    // exceed 6.
    EXPECT_EQ(std::count(Checked.Out.begin(), Checked.Out.end(), '\n'), static_cast<long>(AwkwardFiles.size()))
        << Checked.Out;

    WriteBytes(Root.Path("data/back\\slash"), "changed");
    EXPECT_EQ(RunProgram({"md5sum", "--check", "--status", "-"}, Root.Path("data"), Made.Out).Status, 1);
}

// python3 reads each line as JSON and prints its result and the path's bytes in hex.
constexpr char JsonReader[] = R"(
import json, sys
for line in sys.stdin.buffer.read().decode("utf-8").splitlines():
    o = json.loads(line)
    if "summary" in o:
        print("summary", " ".join(f"{k}={v}" for k, v in o["summary"].items()))
    else:
        print(o["result"], o["path"].encode("utf-8", "surrogateescape").hex())
)";

// Two lowercase digits per byte, the form Python's bytes.hex() prints, so "/" (0x2f) gives "2f".
// The loop variable is unsigned because a negative char, such as \xff where char is signed, would
// index before the start of Digits.
std::string Hex(const std::string& Bytes)
{
    std::string Text;
    for (unsigned char Byte : Bytes) {
        constexpr char Digits[] = "0123456789abcdef";
        Text += Digits[Byte >> 4];
        Text += Digits[Byte & 15];
    }
    return Text;
}

TEST(VloomPeersTest, JsonIsReadBackByAParser)
{
    TTempFolder Root;
    MakeAwkwardTree(Root);
    ASSERT_EQ(RunProgram(Vloom({"make", "--format", "md5sum", "-o", "sums.md5", "data"}), Root.Path()).Status, 0);
    WriteBytes(Root.Path("data/with space"), "changed");
    // The old content is read in full before the file is rewritten. The added line must be counted
    // as unreadable and leave the six real entries tested.
    WriteBytes(Root.Path("sums.md5"), ReadBytes(Root.Path("sums.md5")) + "garbage\n");

    const TProgramRun Checked = RunProgram(Vloom({"check", "--json", "--base", "data", "sums.md5"}), Root.Path());
    EXPECT_EQ(Checked.Status, 1);
    const TProgramRun Parsed = RunProgram({"python3", "-c", JsonReader}, Root.Path(), Checked.Out);
    // The reader decodes strictly as UTF-8, so raw \xff\xfe bytes in the output would end python3
    // with an error. They have to arrive as escaped surrogates, which surrogateescape turns back
    // into the bytes.
    ASSERT_EQ(Parsed.Status, 0) << Parsed.Err << Checked.Out;

    for (const auto& [Name, Content] : AwkwardFiles) {
        const std::string Result = Name == "with space" ? "mismatch " : "ok ";
        // The path includes the --base folder. The closing newline stops a longer path from
        // matching.
        EXPECT_NE(Parsed.Out.find(Result + Hex("data/" + Name) + "\n"), std::string::npos) << Name << "\n"
                                                                                           << Parsed.Out;
    }
    // Python keeps the keys in the order read, so this pins their order as well as the values.
    EXPECT_NE(Parsed.Out.find("summary tested=6 unreadable=0 mismatched=1 unreadable_lines=1\n"), std::string::npos)
        << Parsed.Out;
}

// A folder the user may read but not write, described from outside and checked from
// there; as root, the run is made as nobody.
TEST(VloomPeersTest, ReadOnlyFolderIsDescribedFromOutside)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run vloom as nobody";
    TTempFolder Root;
    MakeAwkwardTree(Root);
    const std::string Out = Root.MakeFolder("out");
    ASSERT_EQ(chmod(Root.Path().c_str(), 0755), 0);
    // Unlike data, this folder must accept new files from nobody, since the list is written here.
    ASSERT_EQ(chmod(Out.c_str(), 0777), 0);
    const TReachableProgram Program(VLOOM_PROGRAM);
    auto Nobody = [&](const std::vector<std::string>& Arguments) {
        // Clearing the supplementary groups keeps root's group rights from reaching the run. It
        // starts in "/", so the arguments cannot rely on the current folder.
        std::vector<std::string> Command{"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                         Program.Path()};
        Command.insert(Command.end(), Arguments.begin(), Arguments.end());
        return RunProgram(Command, "/");
    };

    const TProgramRun Inside = Nobody({"make", Root.Path("data")});
    // Proves the setup: if nobody could write into data, the run below would show nothing about
    // read-only folders.
    ASSERT_EQ(Inside.Status, 2) << "the folder is writable for nobody: " << Inside.Err;

    const std::string List = Out + "/data.md5";
    const TProgramRun Made = Nobody({"make", "-q", "--format", "md5sum", "--output", List, Root.Path("data")});
    ASSERT_EQ(Made.Status, 0) << Made.Out << Made.Err;
    EXPECT_FALSE(std::filesystem::exists(Root.Path("data/") + CheckFileName));

    const TProgramRun Checked = Nobody({"check", "--base", Root.Path("data"), List});
    EXPECT_EQ(Checked.Status, 0) << Checked.Out << Checked.Err;
    EXPECT_NE(Checked.Out.find("\n6 files tested.\n"), std::string::npos) << Checked.Out;
}

} // namespace
