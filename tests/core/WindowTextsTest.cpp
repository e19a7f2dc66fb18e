// The windows' own texts and how each result of a make ends in a window: which box, and
// what the status line and the report show after it.
#include "core/WindowTexts.h"

#include "core/CheckfileFormat.h"
#include "core/MakeOperation.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

// Works on a copy and serves as the TNameStyle of the cases below, in place of a null one that
// leaves paths unchanged.
std::string Backslashed(std::string_view Path)
{
    std::string Shown(Path);
    for (char& Character : Shown)
        if (Character == '/')
            Character = '\\';
    return Shown;
}

TEST(WindowTextsTest, TheIdleStatusNamesTheVersionAboveTheNotice)
{
    EXPECT_EQ(IdleStatusText("7.6.5"), "Veriloom version 7.6.5\n\xc2\xa9 2026 Veriloom. Free to use, copy and share. "
                                       "Provided as is, without warranty of any kind.");
}

TEST(WindowTextsTest, TheAboutTextNamesTheCheckfileAndHasPlainLineFeeds)
{
    const std::string_view About = AboutText;
    EXPECT_TRUE(About.starts_with("Veriloom tests whether the files of a folder are still intact.\n\n")) << About;
    // The phrase is built from CheckFileName, so the text cannot keep an old name when the
    // constant changes.
    EXPECT_NE(About.find(std::string(" named ") + CheckFileName + " in the folder you selected."), std::string::npos);
    EXPECT_EQ(About.find('\r'), std::string_view::npos);
    EXPECT_FALSE(About.ends_with('\n'));
}

TEST(WindowTextsTest, EachResultOfAMakeEndsWithItsBoxStatusAndReportLine)
{
    // The fields for all results are filled at once and only Result changes per case, so text that
    // leaks from one ending into another shows up.
    TMakeOutcome Base;
    Base.Folder = "C:/disc";
    Base.CheckfilePath = "C:/disc/VLOOM-sums.MD5";
    Base.WriteError = "Access is denied.";
    // The order matters: the message expected below says that the result for the second path came
    // back for the first.
    Base.Misfiled = {"C:/disc/a.txt", "C:/elsewhere/b.txt"};
    struct TCase {
        TMakeResult Result;
        TNameStyle Names;
        TMakeEnding Expected;
    };
    const std::string Idle = IdleStatusText("7.6.5");
    // Only Written sets a status and a report line, and it shows no box; the failures and NoFiles
    // give a box and leave both empty. Aborted expects a default ending, with nothing to show.
    const std::vector<TCase> Cases = {
        {TMakeResult::Aborted, nullptr, {}},
        {TMakeResult::NoFiles, Backslashed, {TMessageBox::Message, "No files to work with!", {}, {}}},
        {TMakeResult::WriteFailed,
         nullptr,
         {TMessageBox::Error, "Cannot create file \"C:/disc/VLOOM-sums.MD5\". Access is denied.", {}, {}}},
        {TMakeResult::WriteFailed,
         Backslashed,
         {TMessageBox::Error, "Cannot create file \"C:\\disc\\VLOOM-sums.MD5\". Access is denied.", {}, {}}},
        // The walk's paths stay as they came: only the checkfile's path is a name shown.
        {TMakeResult::InternalError,
         Backslashed,
         {TMessageBox::Error,
          "Internal error: the result for \"C:/elsewhere/b.txt\" came back for \"C:/disc/a.txt\"",
          {},
          {}}},
        {TMakeResult::Written,
         nullptr,
         {TMessageBox::None, "", Idle, "Operation complete.  Check file saved to C:/disc/VLOOM-sums.MD5"}},
        {TMakeResult::Written,
         Backslashed,
         {TMessageBox::None, "", Idle, "Operation complete.  Check file saved to C:\\disc\\VLOOM-sums.MD5"}},
    };
    for (const TCase& Case : Cases) {
        // WriteFailed and Written each occur twice, with and without a name style, so this number
        // alone does not tell which of the two failed.
        SCOPED_TRACE(static_cast<int>(Case.Result));
        TMakeOutcome Outcome = Base;
        Outcome.Result = Case.Result;
        const TMakeEnding Ending = MakeEnding(Outcome, "7.6.5", Case.Names);
        EXPECT_EQ(Ending.Box, Case.Expected.Box);
        EXPECT_EQ(Ending.BoxText, Case.Expected.BoxText);
        EXPECT_EQ(Ending.Status, Case.Expected.Status);
        EXPECT_EQ(Ending.ReportLine, Case.Expected.ReportLine);
    }
}

} // namespace
