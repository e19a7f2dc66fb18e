// The Adler-32 checksum of RFC 1950: the byte sum s1 in the low 16 bits and the sum
// of sums s2 in the high 16 bits, both modulo 65521.
#pragma once

#include <cstdint>
#include <string>

void Adler32Init(uint32_t& State);
void Adler32Update(uint32_t& State, const void* Data, uint32_t Count);
// Replaces Digest with the value as 8 lowercase hexadecimal digits; State is kept.
void Adler32Final(uint32_t State, std::string& Digest);
