/*
 * Checks, decodes and encodes single UTF-8 sequences without looking at the text around them. The
 * length check comes first: decoding trusts that its input is exactly one sequence the check
 * accepted, and tests nothing itself. Encoding is the inverse of decoding and likewise relies on
 * its caller for a valid code point.
 */
#include "cli/Utf8Text.h"

std::size_t Utf8SequenceLength(std::string_view Bytes)
{
    const auto Byte = [&](std::size_t At) { return static_cast<unsigned char>(Bytes[At]); };
    const unsigned char Lead = Byte(0);
    if (Lead < 0x80)
        return 1;
    std::size_t Length = 0;
    unsigned char Low = 0x80; // the range of the second byte, narrower after some leads
    unsigned char High = 0xbf;
    // Leads C0 and C1 could only begin overlong forms. They, the bytes 80 to BF and those from F5
    // up match no branch and leave Length at 0.
    if (Lead >= 0xc2 && Lead <= 0xdf)
        Length = 2;
    else if (Lead >= 0xe0 && Lead <= 0xef) {
        Length = 3;
        Low = Lead == 0xe0 ? 0xa0 : 0x80;  // no overlong forms
        High = Lead == 0xed ? 0x9f : 0xbf; // no surrogates
    } else if (Lead >= 0xf0 && Lead <= 0xf4) {
        Length = 4;
        Low = Lead == 0xf0 ? 0x90 : 0x80;
        High = Lead == 0xf4 ? 0x8f : 0xbf; // nothing above U+10FFFF
    }
    // The size is compared before Byte(1) is read, so a sequence cut off at the end of Bytes gives
    // 0 without reading past it.
    if (Length == 0 || Bytes.size() < Length || Byte(1) < Low || Byte(1) > High)
        return 0;
    for (std::size_t At = 2; At < Length; ++At)
        if (Byte(At) < 0x80 || Byte(At) > 0xbf)
            return 0;
    return Length;
}

char32_t Utf8CodePoint(std::string_view Sequence)
{
    const auto Lead = static_cast<unsigned char>(Sequence[0]);
    if (Sequence.size() == 1)
        return Lead;
    // The lead keeps 7 - length bits; each following byte adds six.
    char32_t CodePoint = Lead & (0x7fu >> Sequence.size());
    // For E2 80 AE the lead leaves 2, the next byte makes it 0x80, and the last gives 0x202e.
    for (std::size_t At = 1; At < Sequence.size(); ++At)
        CodePoint = (CodePoint << 6) | (static_cast<unsigned char>(Sequence[At]) & 0x3fu);
    return CodePoint;
}

std::string Utf8Encoded(char32_t CodePoint)
{
    const auto Byte = [](char32_t Bits) { return static_cast<char>(Bits); };
    // The mask drops the higher bits, so callers only shift the wanted six to the bottom.
    const auto Follower = [](char32_t Bits) { return static_cast<char>(0x80 | (Bits & 0x3f)); };
    if (CodePoint < 0x80)
        return {Byte(CodePoint)};
    // U+0085 gives 0xc0 | 2 = C2, then 0x80 | 5 = 85.
    if (CodePoint < 0x800)
        return {Byte(0xc0 | (CodePoint >> 6)), Follower(CodePoint)};
    if (CodePoint < 0x10000)
        return {Byte(0xe0 | (CodePoint >> 12)), Follower(CodePoint >> 6), Follower(CodePoint)};
    return {Byte(0xf0 | (CodePoint >> 18)), Follower(CodePoint >> 12), Follower(CodePoint >> 6), Follower(CodePoint)};
}

bool IsBidiControl(char32_t CodePoint)
{
    return CodePoint == 0x200e || CodePoint == 0x200f || CodePoint == 0x061c
           || (CodePoint >= 0x202a && CodePoint <= 0x202e) || (CodePoint >= 0x2066 && CodePoint <= 0x2069);
}
