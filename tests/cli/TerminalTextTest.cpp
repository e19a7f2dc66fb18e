/*
 * Checks that TerminalSafe turns any bytes into text a terminal can be given, and that
 * FromTerminalSafe gets the same bytes back. A table fixes the exact escapes in both directions,
 * and a random test then looks for names the table does not think of. The random test judges the
 * shown text with HoldsUnsafeText, which decodes it through iconv, so an error in the tested
 * decoder cannot hide itself.
 */
#include "cli/TerminalText.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <optional>
#include <random>

namespace {

using namespace std::string_literals;

TEST(TerminalTextTest, EscapesControlsReorderingAndNonUtf8AndDoublesBackslashes)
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
        {"the single-byte CSI of C1",
         "\xc2\x9b"
         "31m",
         "\\xc2\\x9b31m"},
        {"U+00A0 and U+00FF are no controls", "\xc2\xa0\xc3\xbf", "\xc2\xa0\xc3\xbf"},
        {"C2 at the end or before other bytes", "\xc2\xc2\x7f\xc2", "\\xc2\\xc2\\x7f\\xc2"},
        {"a raw CSI byte, no UTF-8",
         "\x9b"
         "2J",
         "\\x9b2J"},
        {"bytes that are not UTF-8", "\xff\xfe\x80\x9f\xe2\x82", "\\xff\\xfe\\x80\\x9f\\xe2\\x82"},
        {"overlong, surrogate and beyond U+10FFFF", "\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80",
         "\\xc0\\xaf\\xed\\xa0\\x80\\xf4\\x90\\x80\\x80"},
        {"a right-to-left override", "r\xe2\x80\xaetxt.exe", "r\\u{202e}txt.exe"},
        {"every bidirectional control",
         "\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad"
         "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
         "\\u{200e}\\u{200f}\\u{61c}\\u{202a}\\u{202b}\\u{202c}\\u{202d}\\u{2066}\\u{2067}\\u{2068}"
         "\\u{2069}"},
        {"their neighbours are shown", "\xe2\x80\x8d\xd8\x9b\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
         "\xe2\x80\x8d\xd8\x9b\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
        {"a backslash that looks like a code point", "\\u{202e}", "\\\\u{202e}"},
        {"other scripts", "\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\x81", "\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\x81"},
        {"empty", "", ""},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(TerminalSafe(Case.Plain), Case.Shown);
        EXPECT_EQ(FromTerminalSafe(Case.Shown), Case.Plain);
    }
}

// Text's code points, by the C library's converter; none when Text is not valid UTF-8.
std::optional<std::u32string> DecodedUtf8(std::string Text)
{
    // The byte order is named because plain UTF-32 may put a byte order mark in front, which would
    // count as a code point.
    const iconv_t Converter = iconv_open("UTF-32LE", "UTF-8");
    if (Converter == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("no UTF-8 converter");
    // Enough for any input: a code point takes at least one byte in UTF-8 and four here, so the
    // conversion cannot run out of room.
    std::string Decoded(Text.size() * 4, '\0');
    char* In = Text.data();
    std::size_t InLeft = Text.size();
    char* Out = Decoded.data();
    std::size_t OutLeft = Decoded.size();
    // iconv fails on an invalid sequence and also on one cut off at the end, such as "\xe2\x82";
    // both make the text invalid.
    const bool Valid = iconv(Converter, &In, &InLeft, &Out, &OutLeft) != static_cast<std::size_t>(-1);
    iconv_close(Converter);
    if (!Valid)
        return std::nullopt;
    std::u32string CodePoints;
    // Only the bytes written count: the buffer's size less what iconv left over.
    for (std::size_t At = 0; At + 4 <= Decoded.size() - OutLeft; At += 4) {
        char32_t CodePoint = 0;
        // Starts at the highest byte, which is last in little-endian order: 2e 20 00 00 becomes
        // 0x202e. The cast to unsigned char keeps bytes from 0x80 up from being sign-extended.
        for (std::size_t Byte = 4; Byte-- > 0;)
            CodePoint = (CodePoint << 8) | static_cast<unsigned char>(Decoded[At + Byte]);
        CodePoints += CodePoint;
    }
    return CodePoints;
}

// What a terminal must not be given: a control code (C0, DEL or C1), a bidirectional
// control, or a byte that is not part of valid UTF-8; decoded here without the
// code under test.
bool HoldsUnsafeText(const std::string& Text)
{
    const std::optional<std::u32string> Decoded = DecodedUtf8(Text);
    if (!Decoded)
        return true;
    for (char32_t CodePoint : *Decoded)
        if (CodePoint < 0x20 || (CodePoint >= 0x7f && CodePoint <= 0x9f) || CodePoint == 0x200e || CodePoint == 0x200f
            || CodePoint == 0x61c || (CodePoint >= 0x202a && CodePoint <= 0x202e)
            || (CodePoint >= 0x2066 && CodePoint <= 0x2069))
            return true;
    return false;
}

TEST(TerminalTextTest, RandomNamesComeBackWholeAndShowNothingUnsafe)
{
    // A fixed seed makes a failing name come up again in the next run with the same standard
    // library.
    std::mt19937 Random(20261213);
    // Bytes near the rules' edges drawn often, any byte sometimes.
    const std::string Favoured =
        "\\xu{}0123456789abcdefABCDEF\xc2\x80\x9f\xa0\x1b\x7f\r\n\xe2\x80\x81\xae\xa6\xd8\x9c"s + '\0';
    for (int Round = 0; Round < 20000; ++Round) {
        // Lengths 0 to 24, so the empty name is drawn too.
        std::string Name(std::uniform_int_distribution<std::size_t>(0, 24)(Random), '\0');
        for (char& Byte : Name)
            Byte = Random() % 2 ? Favoured[Random() % Favoured.size()] : static_cast<char>(Random() % 256);
        const std::string Shown = TerminalSafe(Name);
        ASSERT_FALSE(HoldsUnsafeText(Shown)) << testing::PrintToString(Name);
        ASSERT_EQ(FromTerminalSafe(Shown), Name) << testing::PrintToString(Name);
    }
}

} // namespace
