// 16 lanes with AVX-512F: one 512-bit vector holds one MD5 word of every lane.
#include <immintrin.h>

#include <cstddef>

#include "MD5LaneKernels.h"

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

// Row L of In is lane L's block; row K of Out is message word K of all 16 lanes.
// Pairs, then quads within each 128-bit chunk, then the 4x4 grid of chunks.
void Transpose(const __m512i In[16], __m512i Out[16])
{
    __m512i Pairs[16];
    for (int I = 0; I < 16; I += 2) {
        Pairs[I] = _mm512_unpacklo_epi32(In[I], In[I + 1]);
        Pairs[I + 1] = _mm512_unpackhi_epi32(In[I], In[I + 1]);
    }
    // Quads[4 * J + M], chunk Q: word 4 * Q + M of lanes 4 * J to 4 * J + 3.
    __m512i Quads[16];
    for (int J = 0; J < 16; J += 4) {
        Quads[J] = _mm512_unpacklo_epi64(Pairs[J], Pairs[J + 2]);
        Quads[J + 1] = _mm512_unpackhi_epi64(Pairs[J], Pairs[J + 2]);
        Quads[J + 2] = _mm512_unpacklo_epi64(Pairs[J + 1], Pairs[J + 3]);
        Quads[J + 3] = _mm512_unpackhi_epi64(Pairs[J + 1], Pairs[J + 3]);
    }
    for (int M = 0; M < 4; ++M) {
        const __m512i Even01 = _mm512_shuffle_i32x4(Quads[M], Quads[4 + M], 0x88);
        const __m512i Odd01 = _mm512_shuffle_i32x4(Quads[M], Quads[4 + M], 0xdd);
        const __m512i Even23 = _mm512_shuffle_i32x4(Quads[8 + M], Quads[12 + M], 0x88);
        const __m512i Odd23 = _mm512_shuffle_i32x4(Quads[8 + M], Quads[12 + M], 0xdd);
        Out[M] = _mm512_shuffle_i32x4(Even01, Even23, 0x88);
        Out[4 + M] = _mm512_shuffle_i32x4(Odd01, Odd23, 0x88);
        Out[8 + M] = _mm512_shuffle_i32x4(Even01, Even23, 0xdd);
        Out[12 + M] = _mm512_shuffle_i32x4(Odd01, Odd23, 0xdd);
    }
}

} // namespace

#define MD5_AVX512_STEP(Round, a, b, c, d, k, s, t) a = Step<Round, s>(a, b, c, d, Words[k], t);

void MD5LanesCompressAvx512(TMD5Lanes& Lanes, const uint8_t* const Data[MD5MaxLanes], uint64_t Blocks,
                            uint32_t Mask)
{
    // An idle lane reads this block over and over; its results are never stored.
    alignas(64) static const uint8_t Idle[64] = {};
    const uint8_t* Next[16];
    size_t Stride[16];
    for (unsigned Lane = 0; Lane < 16; ++Lane) {
        const bool Active = (Mask >> Lane & 1) != 0;
        Next[Lane] = Active ? Data[Lane] : Idle;
        Stride[Lane] = Active ? 64 : 0;
    }

    __m512i A = _mm512_load_si512(Lanes.State[0]);
    __m512i B = _mm512_load_si512(Lanes.State[1]);
    __m512i C = _mm512_load_si512(Lanes.State[2]);
    __m512i D = _mm512_load_si512(Lanes.State[3]);
    for (uint64_t Block = 0; Block < Blocks; ++Block) {
        __m512i Rows[16];
        for (unsigned Lane = 0; Lane < 16; ++Lane) {
            Rows[Lane] = _mm512_loadu_si512(Next[Lane]);
            Next[Lane] += Stride[Lane];
        }
        __m512i Words[16];
        Transpose(Rows, Words);

        const __m512i OldA = A;
        const __m512i OldB = B;
        const __m512i OldC = C;
        const __m512i OldD = D;
        MD5_LANE_STEPS(MD5_AVX512_STEP)
        A = _mm512_add_epi32(A, OldA);
        B = _mm512_add_epi32(B, OldB);
        C = _mm512_add_epi32(C, OldC);
        D = _mm512_add_epi32(D, OldD);
    }
    const auto Active = static_cast<__mmask16>(Mask);
    _mm512_mask_store_epi32(Lanes.State[0], Active, A);
    _mm512_mask_store_epi32(Lanes.State[1], Active, B);
    _mm512_mask_store_epi32(Lanes.State[2], Active, C);
    _mm512_mask_store_epi32(Lanes.State[3], Active, D);
}
