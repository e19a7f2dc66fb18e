/*
 * Turns names into text that is harmless to display, and turns such text back into the name.
 * Escaping walks the input one valid UTF-8 sequence or one invalid byte at a time and picks one of
 * three escapes or a plain copy. Undoing tries the same three escapes at each position. The two
 * directions must change together, because a form that only one of them knows breaks the round
 * trip.
 */
#include "cli/TerminalText.h"

#include "cli/Utf8Text.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace {

constexpr char HexDigits[] = "0123456789abcdef";
constexpr std::string_view CodePointStart = "\\u{";
constexpr char32_t LastCodePoint = 0x10ffff;

bool IsControl(char32_t CodePoint)
{
    return CodePoint < 0x20 || (CodePoint >= 0x7f && CodePoint <= 0x9f);
}

void AppendEscaped(std::string& Out, unsigned char Byte)
{
    Out += "\\x";
    Out += HexDigits[Byte >> 4];
    Out += HexDigits[Byte & 0x0F];
}

void AppendCodePoint(std::string& Out, char32_t CodePoint)
{
    // Eight digits hold any 32-bit value in hexadecimal, so to_chars cannot run out of room.
    char Digits[8];
    const auto Written = std::to_chars(Digits, Digits + sizeof Digits, static_cast<uint32_t>(CodePoint), 16);
    Out.append(CodePointStart).append(Digits, Written.ptr).append(1, '}');
}

int HexValue(char Digit)
{
    if (Digit >= '0' && Digit <= '9')
        return Digit - '0';
    if (Digit >= 'a' && Digit <= 'f')
        return Digit - 'a' + 10;
    if (Digit >= 'A' && Digit <= 'F')
        return Digit - 'A' + 10;
    return -1;
}

// The byte of a "\xhh" at the start of Text.
std::optional<char> EscapedByte(std::string_view Text)
{
    // The size is tested first, so that the reads of Text[2] and Text[3] stay inside the view.
    if (Text.size() < 4 || !Text.starts_with("\\x") || HexValue(Text[2]) < 0 || HexValue(Text[3]) < 0)
        return std::nullopt;
    return static_cast<char>(HexValue(Text[2]) * 16 + HexValue(Text[3]));
}

// The code point of a "\u{...}" at the start of Text, and the length of that escape.
std::optional<char32_t> EscapedCodePoint(std::string_view Text, std::size_t& Length)
{
    if (!Text.starts_with(CodePointStart))
        return std::nullopt;
    const std::size_t Close = Text.find('}', CodePointStart.size());
    if (Close == std::string_view::npos)
        return std::nullopt;
    const std::string_view Digits = Text.substr(CodePointStart.size(), Close - CodePointStart.size());
    uint32_t CodePoint = 0;
    const auto Read = std::from_chars(Digits.data(), Digits.data() + Digits.size(), CodePoint, 16);
    if (Digits.empty() || Read.ec != std::errc() || Read.ptr != Digits.data() + Digits.size()
        || CodePoint > LastCodePoint || (CodePoint >= 0xd800 && CodePoint <= 0xdfff))
        return std::nullopt;
    // Set only on success: FromTerminalSafe passes its own step length, which must still be 1 when
    // this escape does not match.
    Length = Close + 1;
    return CodePoint;
}

} // namespace

std::string TerminalSafe(std::string_view Name)
{
    std::string Out;
    Out.reserve(Name.size());
    while (!Name.empty()) {
        const std::size_t Length = Utf8SequenceLength(Name);
        // An invalid byte is taken alone, so the loop advances and a valid sequence right after it
        // is still recognised.
        const std::string_view Sequence = Name.substr(0, Length == 0 ? 1 : Length);
        const char32_t CodePoint = Length == 0 ? 0 : Utf8CodePoint(Sequence);
        if (Length == 0 || IsControl(CodePoint)) {
            // A control is escaped byte by byte, not as a code point: U+0085 is C2 85 and becomes
            // "\xc2\x85".
            for (char Byte : Sequence)
                AppendEscaped(Out, static_cast<unsigned char>(Byte));
        } else if (IsBidiControl(CodePoint)) {
            AppendCodePoint(Out, CodePoint);
        } else if (CodePoint == '\\') {
            Out += "\\\\";
        } else {
            Out += Sequence;
        }
        Name.remove_prefix(Sequence.size());
    }
    return Out;
}

std::string FromTerminalSafe(std::string_view Text)
{
    std::string Name;
    Name.reserve(Text.size());
    while (!Text.empty()) {
        std::size_t Length = 1;
        // Tested first, so that a doubled backslash followed by "x41" gives a backslash and "x41",
        // not the byte 0x41.
        if (Text.starts_with("\\\\")) {
            Name += '\\';
            Length = 2;
        } else if (const std::optional<char> Byte = EscapedByte(Text)) {
            // Appended as a raw byte, so consecutive escapes such as "\xc2\x85" join into their
            // original sequence again.
            Name += *Byte;
            Length = 4;
        } else if (const std::optional<char32_t> CodePoint = EscapedCodePoint(Text, Length)) {
            Name += Utf8Encoded(*CodePoint);
        } else {
            Name += Text[0];
        }
        Text.remove_prefix(Length);
    }
    return Name;
}
