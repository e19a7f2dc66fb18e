// Helpers shared by the digest units: hexadecimal text and 32-bit rotation.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

// Exactly Digits lowercase hexadecimal digits of Value's low bits, most significant
// first; higher bits are dropped and leading zeros kept.
std::string IntToLowerHex(uint8_t Digits, uint64_t Value);

// Inline so that the block functions compile to single rotate instructions.
inline uint32_t RotateLeft(uint32_t Value, uint32_t Count)
{
    return std::rotl(Value, static_cast<int>(Count % 32));
}
