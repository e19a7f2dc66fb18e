// 32 lanes with AVX-512F: two 512-bit vectors hold one MD5 word of 16 lanes each. Each
// step is a chain of dependent operations, so one vector alone would leave the vector
// units idle most of the time; the two groups' steps interleave (in bench/hash, 1.5
// times the speed of one group).
#include <immintrin.h>

#include <cstddef>

#include "hash/MD5LaneKernels.h"

namespace {

// The round functions as three-input truth tables: F = b ? c : d, G = d ? b : c,
// H = b ^ c ^ d, I = c ^ (b | ~d).
template <int Round>
__m512i RoundFunction(__m512i B, __m512i C, __m512i D)
{
    if constexpr (Round == 1)
        return _mm512_ternarylogic_epi32(B, C, D, 0xca);
    else if constexpr (Round == 2)
        return _mm512_ternarylogic_epi32(D, B, C, 0xca);
    else if constexpr (Round == 3)
        return _mm512_ternarylogic_epi32(B, C, D, 0x96);
    else
        return _mm512_ternarylogic_epi32(B, C, D, 0x39);
}

template <int Round, int Shift>
__m512i Step(__m512i A, __m512i B, __m512i C, __m512i D, __m512i Word, uint32_t Constant)
{
    A = _mm512_add_epi32(A, _mm512_add_epi32(Word, _mm512_set1_epi32(static_cast<int>(Constant))));
    A = _mm512_add_epi32(A, RoundFunction<Round>(B, C, D));
    return _mm512_add_epi32(_mm512_rol_epi32(A, Shift), B);
}

// Word K of 16 lanes, from their blocks at Next[0] to Next[15]. Each 128-bit chunk is
// loaded where the result needs it, so that only a 4x4 transposition within the chunks
// remains.
void LoadWords(const uint8_t* const Next[16], __m512i Out[16])
{
    for (int Q = 0; Q < 4; ++Q) {
        __m512i Rows[4];
        for (int I = 0; I < 4; ++I) {
            // Chunk C holds words 4 * Q to 4 * Q + 3 of lane 4 * C + I.
            const auto Chunk = [&](int C) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(Next[4 * C + I] + 16 * Q));
            };
            __m512i Row = _mm512_castsi128_si512(Chunk(0));
            Row = _mm512_inserti32x4(Row, Chunk(1), 1);
            Row = _mm512_inserti32x4(Row, Chunk(2), 2);
            Rows[I] = _mm512_inserti32x4(Row, Chunk(3), 3);
        }
        const __m512i Low01 = _mm512_unpacklo_epi32(Rows[0], Rows[1]);
        const __m512i High01 = _mm512_unpackhi_epi32(Rows[0], Rows[1]);
        const __m512i Low23 = _mm512_unpacklo_epi32(Rows[2], Rows[3]);
        const __m512i High23 = _mm512_unpackhi_epi32(Rows[2], Rows[3]);
        Out[4 * Q] = _mm512_unpacklo_epi64(Low01, Low23);
        Out[4 * Q + 1] = _mm512_unpackhi_epi64(Low01, Low23);
        Out[4 * Q + 2] = _mm512_unpacklo_epi64(High01, High23);
        Out[4 * Q + 3] = _mm512_unpackhi_epi64(High01, High23);
    }
}

} // namespace

#define MD5_AVX512_STEP(Round, a, b, c, d, k, s, t)                                                                    \
    a = Step<Round, s>(a, b, c, d, Words[k], t);                                                                       \
    a##16 = Step<Round, s>(a##16, b##16, c##16, d##16, Words16[k], t);

void MD5LanesCompressAvx512(TMD5Lanes& Lanes, const uint8_t* const Data[MD5MaxLanes], uint64_t Blocks, uint32_t Mask)
{
    // An idle lane reads this block over and over; its results are never stored.
    alignas(64) static const uint8_t Idle[64] = {};
    const uint8_t* Next[32];
    size_t Stride[32];
    for (unsigned Lane = 0; Lane < 32; ++Lane) {
        const bool Active = (Mask >> Lane & 1) != 0;
        Next[Lane] = Active ? Data[Lane] : Idle;
        Stride[Lane] = Active ? 64 : 0;
    }

    // A, B, C, D for lanes 0 to 15; A16 to D16 for lanes 16 to 31.
    __m512i A = _mm512_load_si512(Lanes.State[0]);
    __m512i B = _mm512_load_si512(Lanes.State[1]);
    __m512i C = _mm512_load_si512(Lanes.State[2]);
    __m512i D = _mm512_load_si512(Lanes.State[3]);
    __m512i A16 = _mm512_load_si512(Lanes.State[0] + 16);
    __m512i B16 = _mm512_load_si512(Lanes.State[1] + 16);
    __m512i C16 = _mm512_load_si512(Lanes.State[2] + 16);
    __m512i D16 = _mm512_load_si512(Lanes.State[3] + 16);
    for (uint64_t Block = 0; Block < Blocks; ++Block) {
        __m512i Words[16];
        __m512i Words16[16];
        LoadWords(Next, Words);
        LoadWords(Next + 16, Words16);
        for (unsigned Lane = 0; Lane < 32; ++Lane)
            Next[Lane] += Stride[Lane];

        const __m512i OldA = A;
        const __m512i OldB = B;
        const __m512i OldC = C;
        const __m512i OldD = D;
        const __m512i OldA16 = A16;
        const __m512i OldB16 = B16;
        const __m512i OldC16 = C16;
        const __m512i OldD16 = D16;
        MD5_LANE_STEPS(MD5_AVX512_STEP)
        A = _mm512_add_epi32(A, OldA);
        B = _mm512_add_epi32(B, OldB);
        C = _mm512_add_epi32(C, OldC);
        D = _mm512_add_epi32(D, OldD);
        A16 = _mm512_add_epi32(A16, OldA16);
        B16 = _mm512_add_epi32(B16, OldB16);
        C16 = _mm512_add_epi32(C16, OldC16);
        D16 = _mm512_add_epi32(D16, OldD16);
    }
    const auto Low = static_cast<__mmask16>(Mask);
    const auto High = static_cast<__mmask16>(Mask >> 16);
    _mm512_mask_store_epi32(Lanes.State[0], Low, A);
    _mm512_mask_store_epi32(Lanes.State[1], Low, B);
    _mm512_mask_store_epi32(Lanes.State[2], Low, C);
    _mm512_mask_store_epi32(Lanes.State[3], Low, D);
    _mm512_mask_store_epi32(Lanes.State[0] + 16, High, A16);
    _mm512_mask_store_epi32(Lanes.State[1] + 16, High, B16);
    _mm512_mask_store_epi32(Lanes.State[2] + 16, High, C16);
    _mm512_mask_store_epi32(Lanes.State[3] + 16, High, D16);
}
