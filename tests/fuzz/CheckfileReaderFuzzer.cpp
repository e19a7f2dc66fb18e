// Arbitrary bytes as a list, in any format. The reader must yield exactly the records and
// count exactly the unreadable lines of a plain reading of the same bytes, each record of
// the record's form, and the check must report every record once and complete.
#include "ReferenceRecords.h"
#include "TestFiles.h"
#include "core/CheckOperation.h"
#include "core/CheckfileFormat.h"
#include "core/WindowLines.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t ReadBlockSize = 64 * 1024;

void Require(bool Holds, const char* What)
{
    if (!Holds) {
        std::fprintf(stderr, "violated: %s\n", What);
        std::abort();
    }
}

// An empty folder of its own holds the checkfile, so that no record finds a file to hash
// but possibly the checkfile itself.
const TTempFolder Scratch;
const std::string ScratchCheckfile = Scratch.Path("fuzz.MD5");

class TCollectedLines final : public TReportTextView {
public:
    std::vector<std::string> Lines;

    void AddLine(const std::string& Line) override { Lines.push_back(Line); }
    void SetStatus(const std::string&) override {}
    bool AbortRequested() override { return false; }
};

// A first byte of 0xC0 or more shifts the rest to just before the reader's block
// boundary behind a long comment line, so that short inputs meet the boundary too.
std::string CheckfileText(const uint8_t* Data, std::size_t Size)
{
    if (Size == 0 || Data[0] < 0xC0)
        return std::string(reinterpret_cast<const char*>(Data), Size);
    std::string Text(ReadBlockSize - (Data[0] & 0x3F), 'c');
    Text.front() = ';';
    Text.back() = '\n';
    Text.append(reinterpret_cast<const char*>(Data) + 1, Size - 1);
    return Text;
}

void WriteCheckfile(const std::string& Text)
{
    // A new file each time: rewriting a truncated one makes some file systems (ext4)
    // flush it on close, which would slow every run down to the disk's pace.
    unlink(ScratchCheckfile.c_str());
    int Fd = open(ScratchCheckfile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    Require(Fd >= 0 && write(Fd, Text.data(), Text.size()) == static_cast<ssize_t>(Text.size()),
            "the checkfile written");
    close(Fd);
}

std::vector<std::string> ReadRecords(std::vector<uint64_t>& UnreadableLines)
{
    TCheckfileReader Reader;
    Reader.OnUnreadableLine([&](uint64_t LineNumber) { UnreadableLines.push_back(LineNumber); });
    std::string Error;
    Require(Reader.Open(ScratchCheckfile, Error), "the checkfile opens");
    std::vector<std::string> Records;
    TCheckfileRecord Record;
    TCheckfileReader::TStep Step;
    while ((Step = Reader.Next(Record, Error)) == TCheckfileReader::TStep::Record) {
        Require(Record.ExpectedSum.size() == 32, "a sum of 32 characters");
        Require(!Record.RelativePath.empty() && Record.RelativePath.size() <= MaxRelativePathLength,
                "a path of 1 to 10000 characters");
        Require(Record.ExpectedSum[0] != ';', "no comment taken for a record");
        Records.push_back(Record.ExpectedSum + "|" + Record.RelativePath);
    }
    Require(Step == TCheckfileReader::TStep::End, "the reading ends without failure");
    Require(Reader.UnreadableLines() == UnreadableLines.size(), "one call per unreadable line counted");
    return Records;
}

void Check(std::size_t RecordCount)
{
    TCollectedLines View;
    TCheckOutcome Outcome = CheckFiles(ScratchCheckfile, View);
    Require(Outcome.Result == TCheckResult::Completed, "the check completes");
    Require(static_cast<std::size_t>(Outcome.Summary.Tested + Outcome.Summary.Unreadable) == RecordCount,
            "every record tested or found untestable");
    Require(Outcome.Summary.Mismatched <= Outcome.Summary.Tested, "mismatches only among the tested");
    Require(View.Lines.front() == "Testing MD5 sums in " + ScratchCheckfile, "the first line");
    std::size_t Reported = 0;
    for (const std::string& Line : View.Lines)
        if (Line.starts_with("OK: ") || Line.starts_with("ERROR: "))
            ++Reported;
    Require(Reported == RecordCount, "one result line per record");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size)
{
    const std::string Text = CheckfileText(Data, Size);
    WriteCheckfile(Text);
    std::vector<uint64_t> UnreadableLines;
    const std::vector<std::string> Records = ReadRecords(UnreadableLines);
    Require(Records == ReferenceRecords(Text), "the records of a plain reading");
    Require(UnreadableLines == ReferenceUnreadableLines(Text), "the unreadable lines of a plain reading");
    Check(Records.size());
    return 0;
}
