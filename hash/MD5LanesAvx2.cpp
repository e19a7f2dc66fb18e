// 8 lanes with AVX2: one 256-bit vector holds one MD5 word of every lane.
#include <immintrin.h>

#include <cstddef>

#include "MD5LaneKernels.h"

namespace {

template <int Shift>
__m256i RotateLeft(__m256i X)
{
    return _mm256_or_si256(_mm256_slli_epi32(X, Shift), _mm256_srli_epi32(X, 32 - Shift));
}

// The same forms as the scalar transform: G's two terms share no bits, so they are added.
template <int Round>
__m256i RoundFunction(__m256i B, __m256i C, __m256i D)
{
    if constexpr (Round == 1)
        return _mm256_xor_si256(_mm256_and_si256(_mm256_xor_si256(C, D), B), D);
    else if constexpr (Round == 2)
        return _mm256_add_epi32(_mm256_and_si256(D, B), _mm256_andnot_si256(D, C));
    else if constexpr (Round == 3)
        return _mm256_xor_si256(_mm256_xor_si256(B, C), D);
    else
        return _mm256_xor_si256(_mm256_or_si256(B, _mm256_xor_si256(D, _mm256_set1_epi32(-1))), C);
}

template <int Round, int Shift>
__m256i Step(__m256i A, __m256i B, __m256i C, __m256i D, __m256i Word, uint32_t Constant)
{
    A = _mm256_add_epi32(A, _mm256_add_epi32(Word, _mm256_set1_epi32(static_cast<int>(Constant))));
    A = _mm256_add_epi32(A, RoundFunction<Round>(B, C, D));
    return _mm256_add_epi32(RotateLeft<Shift>(A), B);
}

// Row L of In is eight words of lane L; row K of Out is word K of all 8 lanes.
void Transpose(const __m256i In[8], __m256i Out[8])
{
    __m256i Pairs[8];
    for (int I = 0; I < 8; I += 2) {
        Pairs[I] = _mm256_unpacklo_epi32(In[I], In[I + 1]);
        Pairs[I + 1] = _mm256_unpackhi_epi32(In[I], In[I + 1]);
    }
    // Quads[4 * J + M], half Q: word 4 * Q + M of lanes 4 * J to 4 * J + 3.
    __m256i Quads[8];
    for (int J = 0; J < 8; J += 4) {
        Quads[J] = _mm256_unpacklo_epi64(Pairs[J], Pairs[J + 2]);
        Quads[J + 1] = _mm256_unpackhi_epi64(Pairs[J], Pairs[J + 2]);
        Quads[J + 2] = _mm256_unpacklo_epi64(Pairs[J + 1], Pairs[J + 3]);
        Quads[J + 3] = _mm256_unpackhi_epi64(Pairs[J + 1], Pairs[J + 3]);
    }
    for (int M = 0; M < 4; ++M) {
        Out[M] = _mm256_permute2x128_si256(Quads[M], Quads[4 + M], 0x20);
        Out[4 + M] = _mm256_permute2x128_si256(Quads[M], Quads[4 + M], 0x31);
    }
}

} // namespace

#define MD5_AVX2_STEP(Round, a, b, c, d, k, s, t) a = Step<Round, s>(a, b, c, d, Words[k], t);

void MD5LanesCompressAvx2(TMD5Lanes& Lanes, const uint8_t* const Data[MD5MaxLanes], uint64_t Blocks,
                          uint32_t Mask)
{
    // An idle lane reads this block over and over; its results are never stored.
    alignas(64) static const uint8_t Idle[64] = {};
    const uint8_t* Next[8];
    size_t Stride[8];
    for (unsigned Lane = 0; Lane < 8; ++Lane) {
        const bool Active = (Mask >> Lane & 1) != 0;
        Next[Lane] = Active ? Data[Lane] : Idle;
        Stride[Lane] = Active ? 64 : 0;
    }

    __m256i A = _mm256_load_si256(reinterpret_cast<const __m256i*>(Lanes.State[0]));
    __m256i B = _mm256_load_si256(reinterpret_cast<const __m256i*>(Lanes.State[1]));
    __m256i C = _mm256_load_si256(reinterpret_cast<const __m256i*>(Lanes.State[2]));
    __m256i D = _mm256_load_si256(reinterpret_cast<const __m256i*>(Lanes.State[3]));
    for (uint64_t Block = 0; Block < Blocks; ++Block) {
        __m256i Rows[8];
        __m256i Words[16];
        for (int Half = 0; Half < 2; ++Half) {
            for (unsigned Lane = 0; Lane < 8; ++Lane)
                Rows[Lane] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Next[Lane] + 32 * Half));
            Transpose(Rows, Words + 8 * Half);
        }
        for (unsigned Lane = 0; Lane < 8; ++Lane)
            Next[Lane] += Stride[Lane];

        const __m256i OldA = A;
        const __m256i OldB = B;
        const __m256i OldC = C;
        const __m256i OldD = D;
        MD5_LANE_STEPS(MD5_AVX2_STEP)
        A = _mm256_add_epi32(A, OldA);
        B = _mm256_add_epi32(B, OldB);
        C = _mm256_add_epi32(C, OldC);
        D = _mm256_add_epi32(D, OldD);
    }
    // Lanes outside Mask keep their words: the mask's sign bits pick the stored ones.
    const __m256i Bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    const __m256i Store = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(Mask)), Bits), Bits);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(Lanes.State[0]), Store, A);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(Lanes.State[1]), Store, B);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(Lanes.State[2]), Store, C);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(Lanes.State[3]), Store, D);
}
