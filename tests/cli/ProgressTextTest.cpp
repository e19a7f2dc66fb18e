/*
 * Compares the progress line of ProgressText with whole expected strings, and TerminalWidth with
 * the widths expected for several kinds of descriptor. The text tests pass fixed figures and a
 * width, then sweep widths 1 to 100 for the rule that the text stays shorter than the width. The
 * width test uses a pseudo-terminal, a pipe and descriptor -1, and sets or unsets COLUMNS afresh
 * for each case. COLUMNS belongs to the whole process, so its former value is read before the
 * first case and put back after the last.
 */
#include "cli/ProgressText.h"
#include "cli/TerminalWidth.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr uint64_t MiB = 1024 * 1024;

// An empty total means it is not counted yet; the text then shows neither a total nor the time
// left.
TProgressFigures Figures(uint64_t FilesDone, uint64_t BytesDone, std::optional<uint64_t> FilesTotal,
                         std::optional<uint64_t> BytesTotal, double Seconds)
{
    return {FilesDone, BytesDone, FilesTotal, BytesTotal, Seconds};
}

// Many files, with their totals counted.
const TProgressFigures ManyFiles = Figures(120, 300 * MiB, 2000, 3000 * MiB, 2);
// One file of 4.4 GiB, 1 GiB into it and then 3 GiB, at 128 MiB/s.
const TProgressFigures OneLargeFile = Figures(0, 1024 * MiB, 1, 4505 * MiB, 8);
// Same rate as OneLargeFile: 3072 MiB in 24 s is 128 MiB/s. The 1433 MiB left take 11.2 s, shown
// as 0:11, against 3481 MiB and 0:27 there.
const TProgressFigures FurtherInto = Figures(0, 3072 * MiB, 1, 4505 * MiB, 24);

struct TProgressCase {
    TProgressFigures Figures;
    unsigned Width;
    std::string Text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TProgressCase; without it a failed case would be printed as raw bytes.
void PrintTo(const TProgressCase& Case, std::ostream* Out)
{
    *Out << "width " << Case.Width << ": " << Case.Text;
}

class ProgressTextTest : public testing::TestWithParam<TProgressCase> {};

TEST_P(ProgressTextTest, ShowsWhatFitsTheWidth)
{
    EXPECT_EQ(ProgressText(GetParam().Figures, GetParam().Width), GetParam().Text);
}

// The widths sit on the edges where a part drops out. OneLargeFile's full text has 50 characters,
// so it needs width 51; without the rate it has 37 and needs 38, and without the files 26 and
// needs 27. In the hour case 150 MiB * 3725 remain at 150 MiB/s, and 3725 s is 1:02:05.
INSTANTIATE_TEST_SUITE_P(Figures, ProgressTextTest,
                         testing::Values(
                             // The time left once the totals are known.
                             TProgressCase{Figures(120, 300 * MiB, {}, {}, 2), 80, "120 files, 300.0 MiB, 150.0 MiB/s"},
                             TProgressCase{ManyFiles, 80, "120/2000 files, 300.0 MiB/2.9 GiB, 150.0 MiB/s, 0:18 left"},
                             TProgressCase{Figures(120, 300 * MiB, 2000, 300 * MiB + 150 * MiB * 3725, 2), 80,
                                           "120/2000 files, 300.0 MiB/545.9 GiB, 150.0 MiB/s, 1:02:05 left"},
                             // No rate before any byte is done.
                             TProgressCase{Figures(3, 0, 5, 512, 1), 80, "3/5 files, 0 B/512 B"},
                             // Inside one large file the bytes, the rate and the time left move.
                             TProgressCase{OneLargeFile, 80, "0/1 files, 1.0 GiB/4.4 GiB, 128.0 MiB/s, 0:27 left"},
                             TProgressCase{FurtherInto, 80, "0/1 files, 3.0 GiB/4.4 GiB, 128.0 MiB/s, 0:11 left"},
                             TProgressCase{Figures(1, 4505 * MiB, 1, 4505 * MiB, 35), 80,
                                           "1/1 files, 4.4 GiB/4.4 GiB, 128.7 MiB/s, 0:00 left"},
                             // Narrower terminals: the rate goes first, then the files, then the time left, then the
                             // rest is cut; the last column stays free.
                             TProgressCase{OneLargeFile, 51, "0/1 files, 1.0 GiB/4.4 GiB, 128.0 MiB/s, 0:27 left"},
                             TProgressCase{OneLargeFile, 50, "0/1 files, 1.0 GiB/4.4 GiB, 0:27 left"},
                             TProgressCase{OneLargeFile, 38, "0/1 files, 1.0 GiB/4.4 GiB, 0:27 left"},
                             TProgressCase{OneLargeFile, 37, "1.0 GiB/4.4 GiB, 0:27 left"},
                             TProgressCase{OneLargeFile, 26, "1.0 GiB/4.4 GiB"},
                             TProgressCase{OneLargeFile, 16, "1.0 GiB/4.4 GiB"},
                             TProgressCase{OneLargeFile, 10, "1.0 GiB/4"}, TProgressCase{OneLargeFile, 1, ""},
                             TProgressCase{OneLargeFile, 0, ""},
                             TProgressCase{ManyFiles, 57, "120/2000 files, 300.0 MiB/2.9 GiB, 0:18 left"},
                             TProgressCase{Figures(3, 0, 5, 512, 1), 20, "0 B/512 B"}));

TEST(ProgressTextTest, NeverFillsTheLastColumn)
{
    for (const TProgressFigures& Case : {ManyFiles, OneLargeFile, FurtherInto})
        for (unsigned Width = 1; Width <= 100; ++Width) {
            const std::string Text = ProgressText(Case, Width);
            EXPECT_LT(Text.size(), Width);
            // Width 1 leaves no column once the last is kept free; from width 2 on at least one
            // character must show.
            EXPECT_EQ(Text.empty(), Width == 1) << Width;
        }
}

// A pseudo-terminal whose size the test sets.
class TPseudoTerminal {
public:
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    TPseudoTerminal() : Fd(posix_openpt(O_RDWR | O_NOCTTY)) {}
    ~TPseudoTerminal()
    {
        if (Fd >= 0)
            close(Fd);
    }
    bool SetColumns(unsigned short Columns) const
    {
        winsize Size{};
        Size.ws_row = 24;
        Size.ws_col = Columns;
        // A failed open leaves Fd at -1 and gives false here, so the caller's assertion reports
        // it.
        return Fd >= 0 && ioctl(Fd, TIOCSWINSZ, &Size) == 0;
    }

    const int Fd;
};

TEST(TerminalWidthTest, IsTheTerminalsColumnsElseColumnsFromTheEnvironmentElseTheDefault)
{
    TPseudoTerminal Terminal;
    ASSERT_TRUE(Terminal.SetColumns(37)) << "no pseudo-terminal";
    int Pipe[2];
    // A pipe is an open descriptor without a window size, so it takes the same fallback as -1.
    ASSERT_EQ(pipe(Pipe), 0);
    struct TCase {
        const char* Columns; // null: unset
        unsigned short TerminalColumns;
        unsigned Width;     // on the terminal
        unsigned Elsewhere; // on a pipe, or no file at all
    };
    // A terminal that reports 0 columns counts as not knowing its width. COLUMNS must be a
    // positive number as a whole: "12x" is not read as 12, and the twenty nines exceed 64 bits.
    const TCase Cases[] = {
        {nullptr, 37, 37, DefaultTerminalWidth},
        {nullptr, 0, DefaultTerminalWidth, DefaultTerminalWidth},
        {"120", 37, 37, 120},
        {"120", 0, 120, 120},
        {"", 0, DefaultTerminalWidth, DefaultTerminalWidth},
        {"0", 0, DefaultTerminalWidth, DefaultTerminalWidth},
        {"-5", 0, DefaultTerminalWidth, DefaultTerminalWidth},
        {"12x", 0, DefaultTerminalWidth, DefaultTerminalWidth},
        {"99999999999999999999", 0, DefaultTerminalWidth, DefaultTerminalWidth},
    };
    const char* Saved = std::getenv("COLUMNS");
    // Copied because setenv and unsetenv may invalidate what getenv returned. Kept is empty both
    // for an unset and for an empty COLUMNS, so after the loop only whether Saved is null tells
    // them apart.
    const std::string Kept = Saved ? Saved : "";
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << (Case.Columns ? Case.Columns : "unset") << " " << Case.TerminalColumns);
        if (Case.Columns)
            setenv("COLUMNS", Case.Columns, 1);
        else
            unsetenv("COLUMNS");
        ASSERT_TRUE(Terminal.SetColumns(Case.TerminalColumns));
        EXPECT_EQ(TerminalWidth(Terminal.Fd), Case.Width);
        EXPECT_EQ(TerminalWidth(Pipe[1]), Case.Elsewhere);
        EXPECT_EQ(TerminalWidth(-1), Case.Elsewhere);
    }
    if (Saved)
        setenv("COLUMNS", Kept.c_str(), 1);
    else
        unsetenv("COLUMNS");
    close(Pipe[0]);
    close(Pipe[1]);
}

} // namespace
