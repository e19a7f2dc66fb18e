#include "MD5Lanes.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "CryptoUtils.h"
#include "MD.h"
#include "MD5LaneKernels.h"

namespace {

bool IsSupported(TLaneKind Kind)
{
#if VERILOOM_MD5_LANES_X86
    // These also ask whether the system saves the wider registers.
    if (Kind == TLaneKind::Avx512)
        return __builtin_cpu_supports("avx512f");
    if (Kind == TLaneKind::Avx2)
        return __builtin_cpu_supports("avx2");
#endif
    return Kind == TLaneKind::Scalar;
}

void CompressScalar(TMD5Lanes& Lanes, const uint8_t* const Data[MD5MaxLanes], uint64_t Blocks, uint32_t Mask)
{
    for (unsigned Lane = 0; Lane < MD5MaxLanes; ++Lane) {
        if ((Mask >> Lane & 1) == 0)
            continue;
        uint32_t State[4];
        for (unsigned Word = 0; Word < 4; ++Word)
            State[Word] = Lanes.State[Word][Lane];
        for (uint64_t Block = 0; Block < Blocks; ++Block)
            MD5Compress(State, Data[Lane] + 64 * Block);
        for (unsigned Word = 0; Word < 4; ++Word)
            Lanes.State[Word][Lane] = State[Word];
    }
}

} // namespace

TLaneKind MD5SupportedLaneKind(TLaneKind Wanted)
{
    for (TLaneKind Kind : {TLaneKind::Avx512, TLaneKind::Avx2}) {
        if (Kind <= Wanted && IsSupported(Kind))
            return Kind;
    }
    return TLaneKind::Scalar;
}

TLaneKind MD5DefaultLaneKind()
{
    TLaneKind Cap = TLaneKind::Avx512;
    if (const char* Forced = std::getenv("VERILOOM_MD5_LANES")) {
        for (TLaneKind Kind : {TLaneKind::Scalar, TLaneKind::Avx2, TLaneKind::Avx512}) {
            if (std::string_view(Forced) == MD5LaneKindName(Kind))
                Cap = Kind;
        }
    }
    return MD5SupportedLaneKind(Cap);
}

unsigned MD5LaneCount(TLaneKind Kind)
{
    switch (Kind) {
    case TLaneKind::Avx512:
        return 32;
    case TLaneKind::Avx2:
        return 16;
    case TLaneKind::Scalar:
        break;
    }
    return 1;
}

const char* MD5LaneKindName(TLaneKind Kind)
{
    switch (Kind) {
    case TLaneKind::Avx512:
        return "avx512";
    case TLaneKind::Avx2:
        return "avx2";
    case TLaneKind::Scalar:
        break;
    }
    return "scalar";
}

void MD5LaneInit(TMD5Lanes& Lanes, unsigned Lane)
{
    Lanes.State[0][Lane] = 0x67452301;
    Lanes.State[1][Lane] = 0xEFCDAB89;
    Lanes.State[2][Lane] = 0x98BADCFE;
    Lanes.State[3][Lane] = 0x10325476;
}

void MD5LanesCompress(TLaneKind Kind, TMD5Lanes& Lanes, const uint8_t* const Data[MD5MaxLanes],
                      uint64_t Blocks, uint32_t Mask)
{
    if (Blocks == 0 || Mask == 0)
        return;
#if VERILOOM_MD5_LANES_X86
    if (Kind == TLaneKind::Avx512)
        return MD5LanesCompressAvx512(Lanes, Data, Blocks, Mask);
    if (Kind == TLaneKind::Avx2)
        return MD5LanesCompressAvx2(Lanes, Data, Blocks, Mask);
#endif
    CompressScalar(Lanes, Data, Blocks, Mask);
}

unsigned MD5AppendPadding(uint8_t* End, uint64_t MessageSize)
{
    // A 0x80 byte, zeros up to 56 bytes modulo 64, then the length in bits modulo 2^64.
    const auto Used = static_cast<unsigned>(MessageSize % 64);
    const unsigned Zeros = Used < 56 ? 55 - Used : 119 - Used;
    End[0] = 0x80;
    std::memset(End + 1, 0, Zeros);
    uint64_t Bits = MessageSize << 3;
    for (unsigned I = 0; I < 8; ++I, Bits >>= 8)
        End[1 + Zeros + I] = static_cast<uint8_t>(Bits);
    return 1 + Zeros + 8;
}

void MD5LaneDigest(const TMD5Lanes& Lanes, unsigned Lane, std::string& Digest)
{
    Digest.clear();
    for (unsigned Word = 0; Word < 4; ++Word) {
        for (unsigned Byte = 0; Byte < 4; ++Byte)
            Digest += IntToLowerHex(2, Lanes.State[Word][Lane] >> (8 * Byte));
    }
}
