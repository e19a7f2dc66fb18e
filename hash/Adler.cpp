#include "Adler.h"

#include "CryptoUtils.h"

namespace {
constexpr uint32_t Modulus = 65521; // the largest prime below 65536
}

void Adler32Init(uint32_t& State)
{
    State = 1;
}

void Adler32Update(uint32_t& State, const void* Data, uint32_t Count)
{
    const auto* Input = static_cast<const uint8_t*>(Data);
    uint32_t S1 = State & 0xFFFF;
    uint32_t S2 = State >> 16;
    for (uint32_t I = 0; I < Count; ++I) {
        S1 += Input[I];
        if (S1 >= Modulus)
            S1 -= Modulus;
        S2 += S1;
        if (S2 >= Modulus)
            S2 -= Modulus;
    }
    State = S1 | (S2 << 16);
}

void Adler32Final(uint32_t State, std::string& Digest)
{
    Digest = IntToLowerHex(8, State);
}
