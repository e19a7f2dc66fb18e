// 16 lanes with AVX2: two 256-bit vectors hold one MD5 word of 8 lanes each. As with
// AVX-512, the two groups' steps interleave to fill the time each step's chain of
// dependent operations leaves (in bench/hash, 1.9 times the speed of one group).
#include <immintrin.h>

#include <cstddef>

#include "hash/MD5LaneKernels.h"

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

// Word K of the 8 lanes, from their blocks at Next[0] to Next[7]. Each 128-bit half is
// loaded where the result needs it, so that only a 4x4 transposition within the halves
// remains.
void LoadWords(const uint8_t* const Next[8], __m256i Out[16])
{
    for (int Q = 0; Q < 4; ++Q) {
        __m256i Rows[4];
        // Half H of row I holds words 4 * Q to 4 * Q + 3 of lane 4 * H + I.
        for (int I = 0; I < 4; ++I)
            Rows[I] = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(Next[4 + I] + 16 * Q),
                                          reinterpret_cast<const __m128i*>(Next[I] + 16 * Q));
        const __m256i Low01 = _mm256_unpacklo_epi32(Rows[0], Rows[1]);
        const __m256i High01 = _mm256_unpackhi_epi32(Rows[0], Rows[1]);
        const __m256i Low23 = _mm256_unpacklo_epi32(Rows[2], Rows[3]);
        const __m256i High23 = _mm256_unpackhi_epi32(Rows[2], Rows[3]);
        Out[4 * Q] = _mm256_unpacklo_epi64(Low01, Low23);
        Out[4 * Q + 1] = _mm256_unpackhi_epi64(Low01, Low23);
        Out[4 * Q + 2] = _mm256_unpacklo_epi64(High01, High23);
        Out[4 * Q + 3] = _mm256_unpackhi_epi64(High01, High23);
    }
}

} // namespace

#define MD5_AVX2_STEP(Round, a, b, c, d, k, s, t)                                                                      \
    a = Step<Round, s>(a, b, c, d, Words[k], t);                                                                       \
    a##8 = Step<Round, s>(a##8, b##8, c##8, d##8, Words8[k], t);

void MD5LanesCompressAvx2(TMD5Lanes& Lanes, const uint8_t* const Data[MD5MaxLanes], uint64_t Blocks, uint32_t Mask)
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

    // A, B, C, D for lanes 0 to 7; A8 to D8 for lanes 8 to 15.
    const auto Load = [&](unsigned Word, unsigned First) {
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(Lanes.State[Word] + First));
    };
    __m256i A = Load(0, 0);
    __m256i B = Load(1, 0);
    __m256i C = Load(2, 0);
    __m256i D = Load(3, 0);
    __m256i A8 = Load(0, 8);
    __m256i B8 = Load(1, 8);
    __m256i C8 = Load(2, 8);
    __m256i D8 = Load(3, 8);
    for (uint64_t Block = 0; Block < Blocks; ++Block) {
        __m256i Words[16];
        __m256i Words8[16];
        LoadWords(Next, Words);
        LoadWords(Next + 8, Words8);
        for (unsigned Lane = 0; Lane < 16; ++Lane)
            Next[Lane] += Stride[Lane];

        const __m256i OldA = A;
        const __m256i OldB = B;
        const __m256i OldC = C;
        const __m256i OldD = D;
        const __m256i OldA8 = A8;
        const __m256i OldB8 = B8;
        const __m256i OldC8 = C8;
        const __m256i OldD8 = D8;
        MD5_LANE_STEPS(MD5_AVX2_STEP)
        A = _mm256_add_epi32(A, OldA);
        B = _mm256_add_epi32(B, OldB);
        C = _mm256_add_epi32(C, OldC);
        D = _mm256_add_epi32(D, OldD);
        A8 = _mm256_add_epi32(A8, OldA8);
        B8 = _mm256_add_epi32(B8, OldB8);
        C8 = _mm256_add_epi32(C8, OldC8);
        D8 = _mm256_add_epi32(D8, OldD8);
    }
    // Lanes outside Mask keep their words: the mask's sign bits pick the stored ones.
    const __m256i Bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    const auto Picks = [&](uint32_t Eight) {
        return _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(Eight)), Bits), Bits);
    };
    const auto Store = [&](unsigned Word, unsigned First, __m256i Picked, __m256i Value) {
        _mm256_maskstore_epi32(reinterpret_cast<int*>(Lanes.State[Word] + First), Picked, Value);
    };
    const __m256i Low = Picks(Mask);
    const __m256i High = Picks(Mask >> 8);
    Store(0, 0, Low, A);
    Store(1, 0, Low, B);
    Store(2, 0, Low, C);
    Store(3, 0, Low, D);
    Store(0, 8, High, A8);
    Store(1, 8, High, B8);
    Store(2, 8, High, C8);
    Store(3, 8, High, D8);
}
