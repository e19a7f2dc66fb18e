/*
 * Checks the full wording of file error messages, first with made-up descriptions, then with the
 * system's own text for a missing file.
 */
#include "core/FileErrorText.h"

#include <cerrno>
#include <gtest/gtest.h>

TEST(FileErrorText, TrimsTheDescriptionAndEndsWithAFullStopOnlyAfterCharactersAboveIt)
{
    struct TCase {
        std::string Description;
        std::string Expected;
    };
    const std::string Lead = "Cannot create file \"/media/disc/VLOOM-sums.MD5\". ";
    // Trailing spaces, line ends and full stops go first, so "Done. . " becomes "Done" and gains
    // one stop. Then ')' (0x29) sorts below '.' (0x2E) and gets none, while '?' (0x3F) and the
    // byte 0xA9, taken as unsigned, do.
    const TCase Cases[] = {
        {"Permission denied", Lead + "Permission denied."},
        {"Access is denied.\r\n", Lead + "Access is denied."},
        {"Done. . ", Lead + "Done."},
        {"Failed (code 5)", Lead + "Failed (code 5)"},
        {"Really?", Lead + "Really?."},
        {"Caf\xc3\xa9", Lead + "Caf\xc3\xa9."},
        {"", Lead},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Description);
        EXPECT_EQ(CannotCreateFileText("/media/disc/VLOOM-sums.MD5", Case.Description), Case.Expected);
    }
}

TEST(FileErrorText, OpenTextCarriesTheSystemDescription)
{
    EXPECT_EQ(CannotOpenFileText("/tmp/x.MD5", SystemErrorText(ENOENT)),
              "Cannot open file \"/tmp/x.MD5\". No such file or directory.");
}
