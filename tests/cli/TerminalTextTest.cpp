#include "TerminalText.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using namespace std::string_literals;

TEST(TerminalTextTest, WritesControlCodesAsHexAndDoublesBackslashes)
{
    struct TCase {
        const char* Name;
        std::string Plain;
        std::string Shown;
    };
    const TCase Cases[] = {
        {"a plain name", "docs/readme.txt", "docs/readme.txt"},
        {"retitle and recolour", "\x1b]0;PWNED\x07\x1b[31m", "\\x1b]0;PWNED\\x07\\x1b[31m"},
        {"a fake result line", "x\rOK: fake", "x\\x0dOK: fake"},
        {"line feed, tab, zero byte", "a\nb\tc\0d"s, "a\\x0ab\\x09c\\x00d"},
        {"the lowest and highest controls", "\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
        {"space and tilde are printable", " ~", " ~"},
        {"backslashes", "a\\b\\\\", "a\\\\b\\\\\\\\"},
        {"a backslash that looks like an escape", "\\x41", "\\\\x41"},
        {"C1 controls U+0080 and U+009F", "\xc2\x80|\xc2\x9f", "\\xc2\\x80|\\xc2\\x9f"},
        {"the single-byte CSI of C1", "\xc2\x9b" "31m", "\\xc2\\x9b31m"},
        {"U+00A0 and U+00FF are no controls", "\xc2\xa0\xc3\xbf", "\xc2\xa0\xc3\xbf"},
        {"C2 at the end or before other bytes", "\xc2\xc2\x7f\xc2", "\xc2\xc2\\x7f\xc2"},
        {"invalid UTF-8 stays as it is", "\xff\xfe\x80\x9f\xe2\x82", "\xff\xfe\x80\x9f\xe2\x82"},
        {"other scripts", "\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\x81", "\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\x81"},
        {"empty", "", ""},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(TerminalSafe(Case.Plain), Case.Shown);
        EXPECT_EQ(FromTerminalSafe(Case.Shown), Case.Plain);
    }
}

// No control code, C0, DEL or C1, survives in what a terminal is given.
bool HoldsControlCode(const std::string& Text)
{
    for (std::size_t At = 0; At < Text.size(); ++At) {
        const auto Byte = static_cast<unsigned char>(Text[At]);
        if (Byte < 0x20 || Byte == 0x7F)
            return true;
        if (Byte == 0xC2 && At + 1 < Text.size() && static_cast<unsigned char>(Text[At + 1]) >= 0x80
            && static_cast<unsigned char>(Text[At + 1]) <= 0x9F)
            return true;
    }
    return false;
}

TEST(TerminalTextTest, RandomNamesComeBackWholeAndShowNoControlCode)
{
    std::mt19937 Random(20261213);
    // Bytes near the rules' edges drawn often, any byte sometimes.
    const std::string Favoured = "\\x0123456789abcdefABCDEF\xc2\x80\x9f\xa0\x1b\x7f\r\n"s + '\0';
    for (int Round = 0; Round < 20000; ++Round) {
        std::string Name(std::uniform_int_distribution<std::size_t>(0, 24)(Random), '\0');
        for (char& Byte : Name)
            Byte = Random() % 2 ? Favoured[Random() % Favoured.size()] : static_cast<char>(Random() % 256);
        const std::string Shown = TerminalSafe(Name);
        ASSERT_FALSE(HoldsControlCode(Shown)) << testing::PrintToString(Name);
        ASSERT_EQ(FromTerminalSafe(Shown), Name) << testing::PrintToString(Name);
    }
}

} // namespace
