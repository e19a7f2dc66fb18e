/*
 * Computes MD2, MD4 and MD5 digests of messages that arrive in pieces of any size. MD4 and MD5
 * share one block engine, which keeps the chaining state, the byte count and the unfinished block,
 * and gets the compression function as a template argument. MD2 goes byte by byte through
 * MD2AddByte, for its padding and checksum as well as for the message. The order of calls is Init,
 * then Updates, then Final, which writes the digest as text and overwrites the hasher.
 */
#include "hash/MD.h"

#include <bit>
#include <cstring>

#include "hash/CryptoUtils.h"

namespace {

// Goes through memcpy because BlocksUpdate compresses blocks where they lie in the caller's data,
// at whatever alignment. The bytes 01 02 03 04 give 0x04030201 on either byte order.
uint32_t LoadLE32(const uint8_t* Bytes)
{
    uint32_t Word;
    std::memcpy(&Word, Bytes, sizeof Word);
    if constexpr (std::endian::native == std::endian::big)
        Word = __builtin_bswap32(Word);
    return Word;
}

// The inverse of LoadLE32, for the length field and the digest, which must not depend on the
// machine's byte order.
void StoreLE32(uint8_t* Bytes, uint32_t Word)
{
    if constexpr (std::endian::native == std::endian::big)
        Word = __builtin_bswap32(Word);
    std::memcpy(Bytes, &Word, sizeof Word);
}

// One 0x80 byte, then zeros. BlocksFinal takes at least one byte of it, when 55 already lie in the
// block, and at most all 64, when 56 do.
const uint8_t Padding[64] = {0x80};

// The permutation of 0..255 built from the digits of pi (RFC 1319).
const uint8_t PiSubst[256] = {
    41,  46,  67,  201, 162, 216, 124, 1,   61,  54,  84,  161, 236, 240, 6,   19,  98,  167, 5,   243, 192, 199,
    115, 140, 152, 147, 43,  217, 188, 76,  130, 202, 30,  155, 87,  60,  253, 212, 224, 22,  103, 66,  111, 24,
    138, 23,  229, 18,  190, 78,  196, 214, 218, 158, 222, 73,  160, 251, 245, 142, 187, 47,  238, 122, 169, 104,
    121, 145, 21,  178, 7,   63,  148, 194, 16,  137, 11,  34,  95,  33,  128, 127, 93,  154, 90,  144, 50,  39,
    53,  62,  204, 231, 191, 247, 151, 3,   255, 25,  48,  179, 72,  165, 181, 209, 215, 94,  146, 42,  172, 86,
    170, 198, 79,  184, 56,  210, 150, 164, 125, 182, 118, 252, 107, 226, 156, 116, 4,   241, 69,  157, 112, 89,
    100, 113, 135, 32,  134, 91,  207, 101, 230, 45,  168, 2,   27,  96,  37,  173, 174, 176, 185, 246, 28,  70,
    97,  105, 52,  64,  126, 15,  85,  71,  163, 35,  221, 81,  175, 58,  195, 92,  249, 206, 186, 197, 234, 38,
    44,  83,  13,  110, 133, 40,  132, 9,   211, 223, 205, 244, 65,  129, 77,  82,  106, 220, 55,  200, 108, 193,
    171, 250, 36,  225, 123, 8,   12,  189, 177, 74,  120, 136, 149, 139, 227, 99,  232, 109, 233, 203, 213, 254,
    59,  0,   29,  57,  242, 239, 183, 14,  102, 88,  208, 228, 166, 119, 114, 248, 235, 117, 75,  10,  49,  68,
    80,  180, 143, 237, 31,  26,  219, 153, 141, 51,  159, 17,  131, 20,
};

} // namespace

// Each step adds the message word and constant before the round function, and the
// round function takes b, the newest value, last: that keeps b's dependency chain
// short. F and G use forms with fewer operations on that chain than the RFC's
// text; they give the same values.
#define MD_WORD(k) LoadLE32(Block + 4 * (k))

// Bitwise choice: where b has a 1 the bit comes from c, elsewhere from d. A step writes only a,
// and the calls rotate the letters so that this a is the next step's b. The step macros take the
// name Block from the function around them and expand to several statements, so they do not work
// as the unbraced body of an if or a loop.
#define MD4_STEP1(a, b, c, d, k, s)                                                                                    \
    a += MD_WORD(k);                                                                                                   \
    a += (((c) ^ (d)) & (b)) ^ (d);                                                                                    \
    a = RotateLeft(a, s)
// Majority: a bit is 1 when at least two of b, c and d have it. For b = 1, c = 0, d = 1 the first
// term is 0 and the second is (0 | 1) & 1 = 1.
#define MD4_STEP2(a, b, c, d, k, s)                                                                                    \
    a += MD_WORD(k) + 0x5A827999u;                                                                                     \
    a += ((c) & (d)) | (((c) | (d)) & (b));                                                                            \
    a = RotateLeft(a, s)
#define MD4_STEP3(a, b, c, d, k, s)                                                                                    \
    a += MD_WORD(k) + 0x6ED9EBA1u;                                                                                     \
    a += (b) ^ (c) ^ (d);                                                                                              \
    a = RotateLeft(a, s)

namespace {

// Mixes one 64-byte block into State in three rounds of 16 steps. Each round uses every message
// word once, in its own order.
void MD4Compress(uint32_t (&State)[4], const uint8_t* Block)
{
    uint32_t A = State[0];
    uint32_t B = State[1];
    uint32_t C = State[2];
    uint32_t D = State[3];

    MD4_STEP1(A, B, C, D, 0, 3);
    MD4_STEP1(D, A, B, C, 1, 7);
    MD4_STEP1(C, D, A, B, 2, 11);
    MD4_STEP1(B, C, D, A, 3, 19);
    MD4_STEP1(A, B, C, D, 4, 3);
    MD4_STEP1(D, A, B, C, 5, 7);
    MD4_STEP1(C, D, A, B, 6, 11);
    MD4_STEP1(B, C, D, A, 7, 19);
    MD4_STEP1(A, B, C, D, 8, 3);
    MD4_STEP1(D, A, B, C, 9, 7);
    MD4_STEP1(C, D, A, B, 10, 11);
    MD4_STEP1(B, C, D, A, 11, 19);
    MD4_STEP1(A, B, C, D, 12, 3);
    MD4_STEP1(D, A, B, C, 13, 7);
    MD4_STEP1(C, D, A, B, 14, 11);
    MD4_STEP1(B, C, D, A, 15, 19);

    // The words go down the columns of a 4 by 4 table: 0, 4, 8, 12, then 1, 5, 9, 13 and so on.
    MD4_STEP2(A, B, C, D, 0, 3);
    MD4_STEP2(D, A, B, C, 4, 5);
    MD4_STEP2(C, D, A, B, 8, 9);
    MD4_STEP2(B, C, D, A, 12, 13);
    MD4_STEP2(A, B, C, D, 1, 3);
    MD4_STEP2(D, A, B, C, 5, 5);
    MD4_STEP2(C, D, A, B, 9, 9);
    MD4_STEP2(B, C, D, A, 13, 13);
    MD4_STEP2(A, B, C, D, 2, 3);
    MD4_STEP2(D, A, B, C, 6, 5);
    MD4_STEP2(C, D, A, B, 10, 9);
    MD4_STEP2(B, C, D, A, 14, 13);
    MD4_STEP2(A, B, C, D, 3, 3);
    MD4_STEP2(D, A, B, C, 7, 5);
    MD4_STEP2(C, D, A, B, 11, 9);
    MD4_STEP2(B, C, D, A, 15, 13);

    // The word is the step's number, from 0, with its four bits reversed: step 3 (0011) takes word
    // 12 (1100).
    MD4_STEP3(A, B, C, D, 0, 3);
    MD4_STEP3(D, A, B, C, 8, 9);
    MD4_STEP3(C, D, A, B, 4, 11);
    MD4_STEP3(B, C, D, A, 12, 15);
    MD4_STEP3(A, B, C, D, 2, 3);
    MD4_STEP3(D, A, B, C, 10, 9);
    MD4_STEP3(C, D, A, B, 6, 11);
    MD4_STEP3(B, C, D, A, 14, 15);
    MD4_STEP3(A, B, C, D, 1, 3);
    MD4_STEP3(D, A, B, C, 9, 9);
    MD4_STEP3(C, D, A, B, 5, 11);
    MD4_STEP3(B, C, D, A, 13, 15);
    MD4_STEP3(A, B, C, D, 3, 3);
    MD4_STEP3(D, A, B, C, 11, 9);
    MD4_STEP3(C, D, A, B, 7, 11);
    MD4_STEP3(B, C, D, A, 15, 15);

    // The steps alone could be run backwards; adding the old state is what prevents that, so State
    // must stay unchanged until here.
    State[0] += A;
    State[1] += B;
    State[2] += C;
    State[3] += D;
}

} // namespace

// G's two terms have no bits in common, so they may be added instead of or-ed,
// which lets the one without b be added early.
#define MD5_STEP1(a, b, c, d, k, s, t)                                                                                 \
    a += MD_WORD(k) + (t);                                                                                             \
    a += (((c) ^ (d)) & (b)) ^ (d);                                                                                    \
    a = RotateLeft(a, s) + (b)
// Here d is the selector: b where it has a 1, c elsewhere. Unlike the MD4 steps, the MD5 steps add
// b once more after the rotation.
#define MD5_STEP2(a, b, c, d, k, s, t)                                                                                 \
    a += MD_WORD(k) + (t) + (~(d) & (c));                                                                              \
    a += (d) & (b);                                                                                                    \
    a = RotateLeft(a, s) + (b)
#define MD5_STEP3(a, b, c, d, k, s, t)                                                                                 \
    a += MD_WORD(k) + (t);                                                                                             \
    a += (b) ^ (c) ^ (d);                                                                                              \
    a = RotateLeft(a, s) + (b)
// The parentheses around the or are needed: ^ binds tighter than |, so without them b would be
// or-ed with ~d ^ c.
#define MD5_STEP4(a, b, c, d, k, s, t)                                                                                 \
    a += MD_WORD(k) + (t);                                                                                             \
    a += ((b) | ~(d)) ^ (c);                                                                                           \
    a = RotateLeft(a, s) + (b)

// Four rounds of 16 steps over one 64-byte block, each step with its own constant. It lies outside
// the unnamed namespaces and so has external linkage; its signature must stay that of TCompress
// for the block engine to accept it.
void MD5Compress(uint32_t (&State)[4], const uint8_t* Block)
{
    uint32_t A = State[0];
    uint32_t B = State[1];
    uint32_t C = State[2];
    uint32_t D = State[3];

    MD5_STEP1(A, B, C, D, 0, 7, 0xd76aa478);
    MD5_STEP1(D, A, B, C, 1, 12, 0xe8c7b756);
    MD5_STEP1(C, D, A, B, 2, 17, 0x242070db);
    MD5_STEP1(B, C, D, A, 3, 22, 0xc1bdceee);
    MD5_STEP1(A, B, C, D, 4, 7, 0xf57c0faf);
    MD5_STEP1(D, A, B, C, 5, 12, 0x4787c62a);
    MD5_STEP1(C, D, A, B, 6, 17, 0xa8304613);
    MD5_STEP1(B, C, D, A, 7, 22, 0xfd469501);
    MD5_STEP1(A, B, C, D, 8, 7, 0x698098d8);
    MD5_STEP1(D, A, B, C, 9, 12, 0x8b44f7af);
    MD5_STEP1(C, D, A, B, 10, 17, 0xffff5bb1);
    MD5_STEP1(B, C, D, A, 11, 22, 0x895cd7be);
    MD5_STEP1(A, B, C, D, 12, 7, 0x6b901122);
    MD5_STEP1(D, A, B, C, 13, 12, 0xfd987193);
    MD5_STEP1(C, D, A, B, 14, 17, 0xa679438e);
    MD5_STEP1(B, C, D, A, 15, 22, 0x49b40821);

    // Step i of this round, from 0, takes word (5i + 1) mod 16: i = 3 gives 16 mod 16 = 0.
    MD5_STEP2(A, B, C, D, 1, 5, 0xf61e2562);
    MD5_STEP2(D, A, B, C, 6, 9, 0xc040b340);
    MD5_STEP2(C, D, A, B, 11, 14, 0x265e5a51);
    MD5_STEP2(B, C, D, A, 0, 20, 0xe9b6c7aa);
    MD5_STEP2(A, B, C, D, 5, 5, 0xd62f105d);
    MD5_STEP2(D, A, B, C, 10, 9, 0x02441453);
    MD5_STEP2(C, D, A, B, 15, 14, 0xd8a1e681);
    MD5_STEP2(B, C, D, A, 4, 20, 0xe7d3fbc8);
    MD5_STEP2(A, B, C, D, 9, 5, 0x21e1cde6);
    MD5_STEP2(D, A, B, C, 14, 9, 0xc33707d6);
    MD5_STEP2(C, D, A, B, 3, 14, 0xf4d50d87);
    MD5_STEP2(B, C, D, A, 8, 20, 0x455a14ed);
    MD5_STEP2(A, B, C, D, 13, 5, 0xa9e3e905);
    MD5_STEP2(D, A, B, C, 2, 9, 0xfcefa3f8);
    MD5_STEP2(C, D, A, B, 7, 14, 0x676f02d9);
    MD5_STEP2(B, C, D, A, 12, 20, 0x8d2a4c8a);

    // Here the word is (3i + 5) mod 16: i = 4 gives 17 mod 16 = 1.
    MD5_STEP3(A, B, C, D, 5, 4, 0xfffa3942);
    MD5_STEP3(D, A, B, C, 8, 11, 0x8771f681);
    MD5_STEP3(C, D, A, B, 11, 16, 0x6d9d6122);
    MD5_STEP3(B, C, D, A, 14, 23, 0xfde5380c);
    MD5_STEP3(A, B, C, D, 1, 4, 0xa4beea44);
    MD5_STEP3(D, A, B, C, 4, 11, 0x4bdecfa9);
    MD5_STEP3(C, D, A, B, 7, 16, 0xf6bb4b60);
    MD5_STEP3(B, C, D, A, 10, 23, 0xbebfbc70);
    MD5_STEP3(A, B, C, D, 13, 4, 0x289b7ec6);
    MD5_STEP3(D, A, B, C, 0, 11, 0xeaa127fa);
    MD5_STEP3(C, D, A, B, 3, 16, 0xd4ef3085);
    MD5_STEP3(B, C, D, A, 6, 23, 0x04881d05);
    MD5_STEP3(A, B, C, D, 9, 4, 0xd9d4d039);
    MD5_STEP3(D, A, B, C, 12, 11, 0xe6db99e5);
    MD5_STEP3(C, D, A, B, 15, 16, 0x1fa27cf8);
    MD5_STEP3(B, C, D, A, 2, 23, 0xc4ac5665);

    // Here the word is 7i mod 16: i = 3 gives 21 mod 16 = 5.
    MD5_STEP4(A, B, C, D, 0, 6, 0xf4292244);
    MD5_STEP4(D, A, B, C, 7, 10, 0x432aff97);
    MD5_STEP4(C, D, A, B, 14, 15, 0xab9423a7);
    MD5_STEP4(B, C, D, A, 5, 21, 0xfc93a039);
    MD5_STEP4(A, B, C, D, 12, 6, 0x655b59c3);
    MD5_STEP4(D, A, B, C, 3, 10, 0x8f0ccc92);
    MD5_STEP4(C, D, A, B, 10, 15, 0xffeff47d);
    MD5_STEP4(B, C, D, A, 1, 21, 0x85845dd1);
    MD5_STEP4(A, B, C, D, 8, 6, 0x6fa87e4f);
    MD5_STEP4(D, A, B, C, 15, 10, 0xfe2ce6e0);
    MD5_STEP4(C, D, A, B, 6, 15, 0xa3014314);
    MD5_STEP4(B, C, D, A, 13, 21, 0x4e0811a1);
    MD5_STEP4(A, B, C, D, 4, 6, 0xf7537e82);
    MD5_STEP4(D, A, B, C, 11, 10, 0xbd3af235);
    MD5_STEP4(C, D, A, B, 2, 15, 0x2ad7d2bb);
    MD5_STEP4(B, C, D, A, 9, 21, 0xeb86d391);

    // The letters rotate with a period of four and 64 is a multiple of it, so each variable ends
    // in the place it started from.
    State[0] += A;
    State[1] += B;
    State[2] += C;
    State[3] += D;
}

namespace {

using TCompress = void (*)(uint32_t (&State)[4], const uint8_t* Block);

// MD4 and MD5 start from the same four words. Buffer needs no clearing: with Length 0 it is filled
// from its start before it is compressed.
void BlocksInit(TMDBlocks& Blocks)
{
    Blocks.State[0] = 0x67452301;
    Blocks.State[1] = 0xEFCDAB89;
    Blocks.State[2] = 0x98BADCFE;
    Blocks.State[3] = 0x10325476;
    Blocks.Length = 0;
}

// Keeps the rule that the last Length % 64 bytes taken in lie at the start of Buffer, so a full
// block never waits there. With Length 70 and 200 new bytes, Index is 6 and Room 58: 58 bytes
// complete the buffered block, two blocks are compressed in place at offsets 58 and 122, and the
// last 14 are kept, matching 270 % 64 = 14.
template <TCompress Compress>
void BlocksUpdate(TMDBlocks& Blocks, const void* Data, size_t Count)
{
    // Returning before any memcpy lets Data be null when Count is 0.
    if (Count == 0)
        return;
    const auto* Input = static_cast<const uint8_t*>(Data);
    // Must be taken before Length grows, as it marks where the buffered bytes end.
    const size_t Index = Blocks.Length % 64;
    Blocks.Length += Count;

    const size_t Room = 64 - Index;
    if (Count < Room) {
        std::memcpy(Blocks.Buffer + Index, Input, Count);
        return;
    }
    std::memcpy(Blocks.Buffer + Index, Input, Room);
    Compress(Blocks.State, Blocks.Buffer);
    size_t Offset = Room;
    // Whole blocks are compressed where they lie, without copying.
    for (; Count - Offset >= 64; Offset += 64)
        Compress(Blocks.State, Input + Offset);
    // Copies nothing when the data ended on a block boundary; Length % 64 is then 0 and the old
    // buffer bytes no longer count.
    std::memcpy(Blocks.Buffer, Input + Offset, Count - Offset);
}

// Feeds the padding and the length through BlocksUpdate, which compresses the last one or two
// blocks, then writes the state out as the digest. The bit count has to be taken first, because
// the padding itself raises Length.
template <TCompress Compress>
void BlocksFinal(TMDBlocks& Blocks, std::string& Digest)
{
    // The length in bits, modulo 2^64, as RFC 1320 and 1321 append it.
    const uint64_t Bits = Blocks.Length << 3;
    uint8_t Length[8];
    // The low half goes first: a message of 3 bytes has 24 bits, stored as the byte 24 and seven
    // zeros.
    StoreLE32(Length, static_cast<uint32_t>(Bits));
    StoreLE32(Length + 4, static_cast<uint32_t>(Bits >> 32));

    // Pad to 56 bytes modulo 64, so that the length completes the last block.
    const size_t Index = Blocks.Length % 64;
    // Index 3 takes 53 bytes. Index 60 leaves no room for the length, so 60 bytes run on to
    // position 56 of one more block.
    BlocksUpdate<Compress>(Blocks, Padding, Index < 56 ? 56 - Index : 120 - Index);
    BlocksUpdate<Compress>(Blocks, Length, sizeof Length);

    uint8_t Bytes[16];
    for (int Word = 0; Word < 4; ++Word)
        StoreLE32(Bytes + 4 * Word, Blocks.State[Word]);
    // Comes after the digest bytes were copied out, since it overwrites the state.
    Blocks = TMDBlocks{};

    Digest.clear();
    for (uint8_t Byte : Bytes)
        Digest += IntToLowerHex(2, Byte);
}

// X holds the chaining state in its first 16 bytes, the current block in the next 16 and the xor
// of both in the last 16. The state changes only when a block is full, so the other two parts can
// be filled as bytes arrive, without a separate buffer.
void MD2AddByte(TMD2Hasher& Hasher, uint8_t Byte)
{
    const uint8_t J = Hasher.Count;
    Hasher.X[16 + J] = Byte;
    Hasher.X[32 + J] = Byte ^ Hasher.X[J];
    // Last is the checksum byte updated just before, which chains each one to those before it;
    // position 0 takes up the byte from position 15 of the preceding block.
    Hasher.Checksum[J] ^= PiSubst[Byte ^ Hasher.Last];
    Hasher.Last = Hasher.Checksum[J];

    Hasher.Count = static_cast<uint8_t>((J + 1) % 16);
    if (Hasher.Count != 0)
        return;
    // Each lookup uses the previous byte's new value, and T runs on into the next round, so the
    // bytes must be handled in order. Adding Round wraps modulo 256: T = 250 after round 10
    // becomes 260 - 256 = 4.
    uint8_t T = 0;
    for (uint8_t Round = 0; Round < 18; ++Round) {
        for (uint8_t& X : Hasher.X)
            T = X ^= PiSubst[T];
        T = static_cast<uint8_t>(T + Round);
    }
}

} // namespace

void MD4Init(TMD4Hasher& Hasher)
{
    BlocksInit(Hasher.Blocks);
}

void MD4Update(TMD4Hasher& Hasher, const void* Data, size_t Count)
{
    BlocksUpdate<MD4Compress>(Hasher.Blocks, Data, Count);
}

void MD4Final(TMD4Hasher& Hasher, std::string& Digest)
{
    BlocksFinal<MD4Compress>(Hasher.Blocks, Digest);
}

void MD5Init(TMD5Hasher& Hasher)
{
    BlocksInit(Hasher.Blocks);
}

void MD5Update(TMD5Hasher& Hasher, const void* Data, size_t Count)
{
    BlocksUpdate<MD5Compress>(Hasher.Blocks, Data, Count);
}

void MD5Final(TMD5Hasher& Hasher, std::string& Digest)
{
    BlocksFinal<MD5Compress>(Hasher.Blocks, Digest);
}

void MD2Init(TMD2Hasher& Hasher)
{
    Hasher = TMD2Hasher{};
}

// Full blocks are mixed as soon as their 16th byte arrives, so between calls at most 15 bytes wait
// in an unfinished block.
void MD2Update(TMD2Hasher& Hasher, const void* Data, size_t Count)
{
    const auto* Input = static_cast<const uint8_t*>(Data);
    for (size_t I = 0; I < Count; ++I)
        MD2AddByte(Hasher, Input[I]);
}

void MD2Final(TMD2Hasher& Hasher, std::string& Digest)
{
    // Ranges from 1 to 16: with 13 bytes waiting, three bytes of value 3 are added; with none
    // waiting, a whole block of 16s. It is fixed before the loop because MD2AddByte changes Count.
    // Count ends at 0, so the checksum fills a block of its own.
    const auto PadValue = static_cast<uint8_t>(16 - Hasher.Count);
    for (uint8_t I = 0; I < PadValue; ++I)
        MD2AddByte(Hasher, PadValue);
    // Absorbing checksum byte J updates only position J, which has been read by then.
    for (uint8_t J = 0; J < 16; ++J)
        MD2AddByte(Hasher, Hasher.Checksum[J]);

    Digest.clear();
    // The digest is the chaining state alone; the other 32 bytes of X are working space.
    for (int I = 0; I < 16; ++I)
        Digest += IntToLowerHex(2, Hasher.X[I]);
    // This is the value MD2Init assigns, so neither the checksum nor Last carries over into
    // another message.
    Hasher = TMD2Hasher{};
}
