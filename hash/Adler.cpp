/*
 * Computes Adler-32 piecewise: both sums stay packed in Value between updates, so data may arrive
 * in chunks of any size after Adler32Init.
 */
#include "hash/Adler.h"

#include "hash/CryptoUtils.h"

namespace {
constexpr uint32_t Modulus = 65521; // the largest prime below 65536
}

void Adler32Init(TAdler32Hasher& Hasher)
{
    Hasher.Value = 1;
}

void Adler32Update(TAdler32Hasher& Hasher, const void* Data, size_t Count)
{
    const auto* Input = static_cast<const uint8_t*>(Data);
    uint32_t S1 = Hasher.Value & 0xFFFF;
    uint32_t S2 = Hasher.Value >> 16;
    for (size_t I = 0; I < Count; ++I) {
        S1 += Input[I];
        // Both terms are below twice the modulus, so one subtraction replaces a division. From the
        // initial 1, the byte 97 makes both sums 98, giving 00620062.
        if (S1 >= Modulus)
            S1 -= Modulus;
        S2 += S1;
        if (S2 >= Modulus)
            S2 -= Modulus;
    }
    Hasher.Value = S1 | (S2 << 16);
}

void Adler32Final(const TAdler32Hasher& Hasher, std::string& Digest)
{
    Digest = IntToLowerHex(8, Hasher.Value);
}
