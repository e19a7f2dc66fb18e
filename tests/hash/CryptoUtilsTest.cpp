/*
 * Checks two small helpers against tables of fixed values: hexadecimal text of an exact width, cut
 * or zero-filled on the left, and 32-bit left rotation.
 */
#include <gtest/gtest.h>

#include "hash/CryptoUtils.h"

namespace {

TEST(IntToLowerHex, GivesExactlyTheAskedDigits)
{
    const struct {
        uint8_t Digits;
        uint64_t Value;
        std::string Expected;
    } Cases[] = {
        {1, 0xABC, "c"}, // higher digits dropped
        {2, 0x0F, "0f"}, // leading zero kept
        {8, 1, "00000001"},
        {8, 0x1234567890ABCDEF, "90abcdef"},
        {16, UINT64_MAX, "ffffffffffffffff"},
        {20, 0xABCDEF, "00000000000000abcdef"}, // more digits than the value has
        {255, 0, std::string(255, '0')},
    };
    // The cast makes the message show a number, since a uint8_t would be streamed as a character.
    for (const auto& Case : Cases)
        EXPECT_EQ(IntToLowerHex(Case.Digits, Case.Value), Case.Expected) << int(Case.Digits) << " digits";
}

TEST(RotateLeft, TakesTheCountModulo32)
{
    // A count of 36 acts as 4, moving the top digit 1 to the end; 32 acts as 0, though a plain C++
    // shift by 32 would be undefined.
    const struct {
        uint32_t Value;
        uint32_t Count;
        uint32_t Expected;
    } Cases[] = {
        {0x80000001, 1, 0x00000003}, {0x12345678, 8, 0x34567812},  {0x00000001, 31, 0x80000000},
        {0x12345678, 0, 0x12345678}, {0x12345678, 32, 0x12345678}, {0x12345678, 36, 0x23456781},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(RotateLeft(Case.Value, Case.Count), Case.Expected) << "count " << Case.Count;
}

} // namespace
