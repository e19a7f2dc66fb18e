/*
 * Formats numbers as fixed-width hexadecimal text for digests.
 */
#include "hash/CryptoUtils.h"

std::string IntToLowerHex(uint8_t Digits, uint64_t Value)
{
    static constexpr char Alphabet[] = "0123456789abcdef";
    std::string Text(Digits, '0');
    // Fills from the right and stops once Value is used up, leaving leading zeros: 4 digits of
    // 0x2F give "002f".
    for (auto Digit = Text.rbegin(); Digit != Text.rend() && Value != 0; ++Digit) {
        *Digit = Alphabet[Value & 0xF];
        Value >>= 4;
    }
    return Text;
}
