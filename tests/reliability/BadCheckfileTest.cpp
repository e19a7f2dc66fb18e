#include "core/CheckOperation.h"
#include "core/CheckfileFormat.h"
#include "core/MakeOperation.h"

#include "CoreTestSupport.h"
#include "ReferenceRecords.h"
#include "ReliabilitySupport.h"
#include "TestFiles.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>

namespace {

const std::string Sum = SumOfA;
constexpr std::size_t ReadBlockSize = 64 * 1024;

class BadCheckfileTest : public testing::Test {
protected:
    std::string In(const std::string& Relative) const { return Root.Path() + "/" + Relative; }

    // Also checks the unreadable lines against the plain reading.
    std::vector<std::string> ReadRecordsOf(const std::string& Text)
    {
        // A new file each time: ext4 flushes a file rewritten after truncation on close.
        std::filesystem::remove(In("bad.MD5"));
        WriteBytes(In("bad.MD5"), Text);
        UnreadableLines.clear();
        std::vector<std::string> Records = RecordsIn(In("bad.MD5"), &UnreadableLines);
        EXPECT_EQ(UnreadableLines, ReferenceUnreadableLines(Text));
        return Records;
    }

    TTempFolder Root;
    // The numbers of the unreadable lines of the last text read.
    std::vector<uint64_t> UnreadableLines;
};

// Lines that are nearly records, of random length around 34, ended at random.
std::string RecordShapedJunk(std::mt19937& Random, std::size_t Lines)
{
    static constexpr std::string_view Characters = "a|; \\/\xff";
    static constexpr std::string_view Ends[] = {"\r\n", "\n", "\r", "\n\r", "\r\r", ""};
    std::string Text;
    for (std::size_t Line = 0; Line < Lines; ++Line) {
        std::size_t Length = std::uniform_int_distribution<std::size_t>(28, 40)(Random);
        for (std::size_t At = 0; At < Length; ++At) {
            bool Bar = At == 32 && Random() % 4 != 0;
            Text += Bar ? '|' : Characters[Random() % Characters.size()];
        }
        Text += Ends[Random() % std::size(Ends)];
    }
    return Text;
}

std::string RandomBytes(std::mt19937& Random, std::size_t Size, unsigned char Lowest)
{
    std::string Text(Size, '\0');
    for (char& Byte : Text)
        Byte = static_cast<char>(std::uniform_int_distribution<int>(Lowest, 255)(Random));
    return Text;
}

TEST_F(BadCheckfileTest, BinaryJunkYieldsExactlyTheRecordsItHolds)
{
    std::mt19937 Random(20261213);
    struct TCase {
        const char* Name;
        std::string Text;
    };
    const TCase Cases[] = {
        {"every byte value", RandomBytes(Random, 1 << 20, 0)},
        {"every byte value but zero", RandomBytes(Random, 1 << 20, 1)},
        {"record-shaped lines", RecordShapedJunk(Random, 100000)},
        {"record-shaped lines, a zero byte midway",
         RecordShapedJunk(Random, 1000) + std::string(1, '\0') + RecordShapedJunk(Random, 1000)},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(ReadRecordsOf(Case.Text), ReferenceRecords(Case.Text));
    }

    // The check reports every record of junk as not testable, none as tested.
    const std::vector<std::string> Records = ReferenceRecords(Cases[2].Text);
    ASSERT_FALSE(Records.empty());
    WriteBytes(In("bad.MD5"), Cases[2].Text);
    TRecordingView View;
    TCheckOutcome Outcome = CheckFiles(In("bad.MD5"), View);
    EXPECT_EQ(Outcome.Result, TCheckResult::Completed);
    EXPECT_EQ(Outcome.Summary.Tested, 0);
    EXPECT_EQ(Outcome.Summary.Unreadable, static_cast<int64_t>(Records.size()));
    // Junk that is not even record-shaped is counted after the files, and rules out "all OK".
    ASSERT_GE(View.Lines.size(), 2u);
    EXPECT_EQ(View.Lines[View.Lines.size() - 2],
              std::to_string(Records.size())
                  + " files could not be tested. Either they could not be opened or were not there.");
    EXPECT_EQ(View.Lines.back(), std::to_string(ReferenceUnreadableLines(Cases[2].Text).size())
                                     + " lines of the checkfile could not be read as records.");
}

// A comment line of Length bytes, its line feed included.
std::string CommentLine(std::size_t Length)
{
    std::string Line(Length, 'c');
    Line.front() = ';';
    Line.back() = '\n';
    return Line;
}

// Each line stands at the start of the file and then at every offset around the reader's
// block boundary, so that the boundary falls inside it and inside its line end.
TEST_F(BadCheckfileTest, LinesOf33And34CharactersReadAlikeWithEveryLineEndAndAcrossBlocks)
{
    struct TLine {
        std::string Text;
        std::vector<std::string> Records;
    };
    const TLine Lines[] = {
        {Sum + "|", {}},
        {Sum + "|x", {Sum + "|x"}},
        {Sum + "||", {Sum + "||"}},
        {std::string(";") + Sum.substr(1) + "|x", {}},
        {Sum + "x|", {}},
    };
    const std::string Ends[] = {"\r\n", "\n", "\r", "", std::string("\0", 1) + Sum + "|hidden\r\n"};
    const std::string Next = Sum + "|next";
    for (const TLine& Line : Lines)
        for (const std::string& End : Ends)
            for (std::size_t Offset = 0; Offset <= 38; ++Offset) {
                SCOPED_TRACE(testing::Message() << Line.Text << " ended by " << testing::PrintToString(End) << ", "
                                                << Offset << " bytes before a block boundary");
                // The first round puts the line at the very start of the file.
                std::string Text = Offset == 0 ? "" : CommentLine(ReadBlockSize - Offset);
                Text += Line.Text + End;
                std::vector<std::string> Expected = Line.Records;
                if (!End.empty() && End[0] != '\0') {
                    Text += Next + End;
                    Expected.push_back(Next);
                }
                EXPECT_EQ(ReadRecordsOf(Text), Expected);
            }
}

TEST_F(BadCheckfileTest, MillionsOfBlankLinesAreSkipped)
{
    for (const char* Name : {"a", "b", "c", "d"})
        Root.Make(Name, "a");
    WriteRepeated(In("blank.MD5"), {{"; header\r\n"},
                                    {"\r\n", 2'000'000},
                                    {Sum + "|a\r\n"},
                                    {"\n", 2'000'000},
                                    {Sum + "|b\n"},
                                    {"\r", 2'000'000},
                                    {Sum + "|c\r"},
                                    {"\n\r", 1'000'000},
                                    {Sum + "|d"}});
    TRecordingView View;
    CheckFiles(In("blank.MD5"), View);
    EXPECT_EQ(View.Lines,
              (std::vector<std::string>{"Testing MD5 sums in " + In("blank.MD5"), "OK: " + In("a"), "OK: " + In("b"),
                                        "OK: " + In("c"), "OK: " + In("d"), "Operation complete.", "",
                                        "4 files tested.", "EVERY FILE APPEARS OK!"}));
}

// A checkfile larger than the reader's block, with its line ends turned into CR or LF
// alone, checks exactly like the one written.
TEST_F(BadCheckfileTest, CheckfileWithOtherLineEndsChecksLikeTheOneWritten)
{
    const std::string Padding(120, 'n');
    for (int File = 0; File < 1000; ++File)
        Root.Make("tree/" + std::to_string(File) + Padding, std::to_string(File));
    std::string Folder = In("tree");
    TRecordingView Making;
    ASSERT_EQ(MakeCheckfile(Folder, TMakeSettings{}, Making).Result, TMakeResult::Written);
    const std::string Written = ReadBytes(In("tree/") + CheckFileName);
    ASSERT_GT(Written.size(), 2 * ReadBlockSize);

    auto ResultLines = [&](const std::string& Checkfile) {
        TRecordingView View;
        CheckFiles(Checkfile, View);
        View.Lines.erase(View.Lines.begin()); // names the checkfile
        return View.Lines;
    };
    const std::vector<std::string> Expected = ResultLines(In("tree/") + CheckFileName);
    ASSERT_EQ(Expected.back(), "EVERY FILE APPEARS OK!");
    for (const char* End : {"\r", "\n"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(End)));
        std::string Converted;
        for (std::size_t At = 0; At < Written.size(); ++At)
            if (Written.compare(At, 2, "\r\n") == 0) {
                Converted += End;
                ++At;
            } else {
                Converted += Written[At];
            }
        WriteBytes(In("tree/other.MD5"), Converted);
        EXPECT_EQ(ResultLines(In("tree/other.MD5")), Expected);
    }
}

} // namespace
