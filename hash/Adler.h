// The Adler-32 checksum of RFC 1950: the byte sum s1 in the low 16 bits and the sum
// of sums s2 in the high 16 bits, both modulo 65521. A plain value like the MD hashers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct TAdler32Hasher {
    uint32_t Value;
};

void Adler32Init(TAdler32Hasher& Hasher);
void Adler32Update(TAdler32Hasher& Hasher, const void* Data, size_t Count);
// Replaces Digest with the value as 8 lowercase hexadecimal digits; the hasher is kept.
void Adler32Final(const TAdler32Hasher& Hasher, std::string& Digest);
