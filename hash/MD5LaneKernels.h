// The vector lane kernels behind MD5LanesCompress, each in a source file compiled for
// its instruction set, and the one list of MD5's steps they share.
#pragma once

#include <cstdint>

#include "hash/MD5Lanes.h"

// Advance many MD5 states side by side, each lane over the same number of blocks from its own data
// pointer. MD5LanesCompress calls a kernel only once the processor is known to run it, with Blocks
// and Mask both nonzero. MD5_LANE_STEPS takes a macro, so a kernel decides what one step does; the
// names A to D expand to its local variables, and the AVX2 kernel pastes an 8 onto them for its
// second group. In that kernel each step overwrites its first variable and the following steps
// read it, so the list's order must stay.
void MD5LanesCompressAvx2(TMD5Lanes& Lanes, const uint8_t* const Data[MD5MaxLanes], uint64_t Blocks, uint32_t Mask);
// Unlike the AVX2 kernel, which gets only the low 16 bits, this one gets the whole Mask and must
// finish each of the 32 lanes it names, because MD5LanesCompress leaves nothing for the scalar
// path afterwards. Lanes outside Mask must keep their words, and their Data entries may not be
// read, as they need not point anywhere. The declaration stands in every build, but the call is
// compiled only where VERILOOM_MD5_LANES_AVX512 is nonzero, so other builds need no definition to
// link.
void MD5LanesCompressAvx512(TMD5Lanes& Lanes, const uint8_t* const Data[MD5MaxLanes], uint64_t Blocks, uint32_t Mask);

// The 64 steps of RFC 1321 as STEP(round, a, b, c, d, message word, shift, constant).
#define MD5_LANE_STEPS(STEP)                                                                                           \
    STEP(1, A, B, C, D, 0, 7, 0xd76aa478)                                                                              \
    STEP(1, D, A, B, C, 1, 12, 0xe8c7b756)                                                                             \
    STEP(1, C, D, A, B, 2, 17, 0x242070db)                                                                             \
    STEP(1, B, C, D, A, 3, 22, 0xc1bdceee)                                                                             \
    STEP(1, A, B, C, D, 4, 7, 0xf57c0faf)                                                                              \
    STEP(1, D, A, B, C, 5, 12, 0x4787c62a)                                                                             \
    STEP(1, C, D, A, B, 6, 17, 0xa8304613)                                                                             \
    STEP(1, B, C, D, A, 7, 22, 0xfd469501)                                                                             \
    STEP(1, A, B, C, D, 8, 7, 0x698098d8)                                                                              \
    STEP(1, D, A, B, C, 9, 12, 0x8b44f7af)                                                                             \
    STEP(1, C, D, A, B, 10, 17, 0xffff5bb1)                                                                            \
    STEP(1, B, C, D, A, 11, 22, 0x895cd7be)                                                                            \
    STEP(1, A, B, C, D, 12, 7, 0x6b901122)                                                                             \
    STEP(1, D, A, B, C, 13, 12, 0xfd987193)                                                                            \
    STEP(1, C, D, A, B, 14, 17, 0xa679438e)                                                                            \
    STEP(1, B, C, D, A, 15, 22, 0x49b40821)                                                                            \
    STEP(2, A, B, C, D, 1, 5, 0xf61e2562)                                                                              \
    STEP(2, D, A, B, C, 6, 9, 0xc040b340)                                                                              \
    STEP(2, C, D, A, B, 11, 14, 0x265e5a51)                                                                            \
    STEP(2, B, C, D, A, 0, 20, 0xe9b6c7aa)                                                                             \
    STEP(2, A, B, C, D, 5, 5, 0xd62f105d)                                                                              \
    STEP(2, D, A, B, C, 10, 9, 0x02441453)                                                                             \
    STEP(2, C, D, A, B, 15, 14, 0xd8a1e681)                                                                            \
    STEP(2, B, C, D, A, 4, 20, 0xe7d3fbc8)                                                                             \
    STEP(2, A, B, C, D, 9, 5, 0x21e1cde6)                                                                              \
    STEP(2, D, A, B, C, 14, 9, 0xc33707d6)                                                                             \
    STEP(2, C, D, A, B, 3, 14, 0xf4d50d87)                                                                             \
    STEP(2, B, C, D, A, 8, 20, 0x455a14ed)                                                                             \
    STEP(2, A, B, C, D, 13, 5, 0xa9e3e905)                                                                             \
    STEP(2, D, A, B, C, 2, 9, 0xfcefa3f8)                                                                              \
    STEP(2, C, D, A, B, 7, 14, 0x676f02d9)                                                                             \
    STEP(2, B, C, D, A, 12, 20, 0x8d2a4c8a)                                                                            \
    STEP(3, A, B, C, D, 5, 4, 0xfffa3942)                                                                              \
    STEP(3, D, A, B, C, 8, 11, 0x8771f681)                                                                             \
    STEP(3, C, D, A, B, 11, 16, 0x6d9d6122)                                                                            \
    STEP(3, B, C, D, A, 14, 23, 0xfde5380c)                                                                            \
    STEP(3, A, B, C, D, 1, 4, 0xa4beea44)                                                                              \
    STEP(3, D, A, B, C, 4, 11, 0x4bdecfa9)                                                                             \
    STEP(3, C, D, A, B, 7, 16, 0xf6bb4b60)                                                                             \
    STEP(3, B, C, D, A, 10, 23, 0xbebfbc70)                                                                            \
    STEP(3, A, B, C, D, 13, 4, 0x289b7ec6)                                                                             \
    STEP(3, D, A, B, C, 0, 11, 0xeaa127fa)                                                                             \
    STEP(3, C, D, A, B, 3, 16, 0xd4ef3085)                                                                             \
    STEP(3, B, C, D, A, 6, 23, 0x04881d05)                                                                             \
    STEP(3, A, B, C, D, 9, 4, 0xd9d4d039)                                                                              \
    STEP(3, D, A, B, C, 12, 11, 0xe6db99e5)                                                                            \
    STEP(3, C, D, A, B, 15, 16, 0x1fa27cf8)                                                                            \
    STEP(3, B, C, D, A, 2, 23, 0xc4ac5665)                                                                             \
    STEP(4, A, B, C, D, 0, 6, 0xf4292244)                                                                              \
    STEP(4, D, A, B, C, 7, 10, 0x432aff97)                                                                             \
    STEP(4, C, D, A, B, 14, 15, 0xab9423a7)                                                                            \
    STEP(4, B, C, D, A, 5, 21, 0xfc93a039)                                                                             \
    STEP(4, A, B, C, D, 12, 6, 0x655b59c3)                                                                             \
    STEP(4, D, A, B, C, 3, 10, 0x8f0ccc92)                                                                             \
    STEP(4, C, D, A, B, 10, 15, 0xffeff47d)                                                                            \
    STEP(4, B, C, D, A, 1, 21, 0x85845dd1)                                                                             \
    STEP(4, A, B, C, D, 8, 6, 0x6fa87e4f)                                                                              \
    STEP(4, D, A, B, C, 15, 10, 0xfe2ce6e0)                                                                            \
    STEP(4, C, D, A, B, 6, 15, 0xa3014314)                                                                             \
    STEP(4, B, C, D, A, 13, 21, 0x4e0811a1)                                                                            \
    STEP(4, A, B, C, D, 4, 6, 0xf7537e82)                                                                              \
    STEP(4, D, A, B, C, 11, 10, 0xbd3af235)                                                                            \
    STEP(4, C, D, A, B, 2, 15, 0x2ad7d2bb)                                                                             \
    STEP(4, B, C, D, A, 9, 21, 0xeb86d391)
