/*
 * Runs MD5 over up to 32 independent messages by choosing a kernel, handing it the lanes it can
 * take and passing the rest to the scalar compression. A caller starts a lane with MD5LaneInit,
 * puts its blocks and then its padding through MD5LanesCompress, and reads the result with
 * MD5LaneDigest. The chaining values live in the caller's TMD5Lanes. The state shared by the whole
 * process is the processor's answer, the environment setting and the default kind, each set up on
 * first use.
 */
#include "hash/MD5Lanes.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "hash/CryptoUtils.h"
#include "hash/MD.h"
#include "hash/MD5LaneKernels.h"

namespace {

constexpr char LaneSettingName[] = "VERILOOM_MD5_LANES";

// Which vector kernels this build has and this processor runs.
struct TVectorSupport {
    bool Avx2 = false;
    bool Avx512 = false;
};

// With neither vector kernel built, both flags stay false and the processor is not asked at all.
TVectorSupport DetectVectorSupport()
{
    TVectorSupport Support;
#if VERILOOM_MD5_LANES_AVX2 || VERILOOM_MD5_LANES_AVX512
    // Needed where the first question comes from a static initialiser, before the run-time
    // library has asked the processor itself.
    __builtin_cpu_init();
#endif
    // These also ask whether the system saves the wider registers.
#if VERILOOM_MD5_LANES_AVX2
    Support.Avx2 = __builtin_cpu_supports("avx2");
#endif
#if VERILOOM_MD5_LANES_AVX512
    // Only the AVX-512 foundation set is asked for, so the kernel may not rely on any of its
    // extensions.
    Support.Avx512 = __builtin_cpu_supports("avx512f");
#endif
    return Support;
}

// Asked once: the answer cannot change while the program runs.
bool IsSupported(TLaneKind Kind)
{
    // A local static is initialised on the first call, even one from another file's static
    // initialiser, and just once when threads race for it.
    static const TVectorSupport Support = DetectVectorSupport();
    switch (Kind) {
    case TLaneKind::Avx512:
        return Support.Avx512;
    case TLaneKind::Avx2:
        return Support.Avx2;
    case TLaneKind::Scalar:
        // Scalar needs no support, so the fallback always has somewhere to end.
        break;
    }
    return true;
}

// Takes the lanes one by one, each through all its blocks. MD5Compress wants four adjacent words,
// but a lane's words lie 32 apart in Lanes.State, so they are gathered into a local array and
// scattered back at the end.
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

// VERILOOM_MD5_LANES as the process found it.
struct TLaneSetting {
    // Stays in force when the setting names no kind, since MD5LaneCapFromSetting then leaves it
    // untouched.
    TLaneKind Cap = TLaneKind::Avx512;
    // A copy of the text, because the buffer getenv returns may change with a later change to the
    // environment.
    std::optional<std::string> Invalid;
};

const TLaneSetting& LaneSetting()
{
    static const TLaneSetting Setting = [] {
        TLaneSetting Read;
        const char* Value = std::getenv(LaneSettingName);
        // Failure implies that Value is not null, as null counts as success, so a string can be
        // made from it.
        if (!MD5LaneCapFromSetting(Value, Read.Cap))
            Read.Invalid = Value;
        return Read;
    }();
    return Setting;
}

std::atomic<TLaneKind>& DefaultLaneKind()
{
    // The setting is read before the first kind is stored, so a later MD5SetDefaultLaneKind
    // overrides the environment and not the reverse.
    static std::atomic<TLaneKind> Kind{MD5SupportedLaneKind(LaneSetting().Cap)};
    return Kind;
}

} // namespace

TLaneKind MD5SupportedLaneKind(TLaneKind Wanted)
{
    // Goes from widest to narrowest, and the comparison relies on the enumerators being declared
    // from narrowest to widest. Wanting Avx512 on a processor with only AVX2 gives Avx2; wanting
    // Avx2 never gives Avx512.
    for (TLaneKind Kind : {TLaneKind::Avx512, TLaneKind::Avx2}) {
        if (Kind <= Wanted && IsSupported(Kind))
            return Kind;
    }
    return TLaneKind::Scalar;
}

bool MD5LaneCapFromSetting(const char* Setting, TLaneKind& Cap)
{
    if (Setting == nullptr) {
        Cap = TLaneKind::Avx512;
        return true;
    }
    for (TLaneKind Kind : {TLaneKind::Scalar, TLaneKind::Avx2, TLaneKind::Avx512}) {
        // The match is exact and minds case: "avx2" is accepted, "AVX2" is not.
        if (std::string_view(Setting) == MD5LaneKindName(Kind)) {
            Cap = Kind;
            return true;
        }
    }
    return false;
}

TLaneKind MD5DefaultLaneKind()
{
    // Relaxed order is enough because the kind stands alone: no other data is published through
    // it.
    return DefaultLaneKind().load(std::memory_order_relaxed);
}

const char* MD5InvalidLaneSetting()
{
    const TLaneSetting& Setting = LaneSetting();
    // The pointer stays valid because the static setting that owns the text is never changed after
    // it is built.
    return Setting.Invalid ? Setting.Invalid->c_str() : nullptr;
}

void MD5SetDefaultLaneKind(TLaneKind Wanted)
{
    // Clamped before it is stored, so readers of the default never see a kind this processor
    // cannot run.
    DefaultLaneKind().store(MD5SupportedLaneKind(Wanted), std::memory_order_relaxed);
}

unsigned MD5LaneCount(TLaneKind Kind)
{
    switch (Kind) {
    case TLaneKind::Avx512:
        // May not exceed MD5MaxLanes, which sizes the state rows, nor 32, the number of bits in a
        // lane mask.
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
    // The starting values of RFC 1321. Only this lane's column is written, so the other lanes may
    // be in the middle of their messages.
    Lanes.State[0][Lane] = 0x67452301;
    Lanes.State[1][Lane] = 0xEFCDAB89;
    Lanes.State[2][Lane] = 0x98BADCFE;
    Lanes.State[3][Lane] = 0x10325476;
}

void MD5LanesCompress(TLaneKind Kind, TMD5Lanes& Lanes, const uint8_t* const Data[MD5MaxLanes], uint64_t Blocks,
                      uint32_t Mask)
{
    if (Blocks == 0 || Mask == 0)
        return;
    // Lanes no vector kernel takes go through the scalar one.
    uint32_t Rest = Mask;
    // A kernel the processor lacks would stop the program with an illegal instruction.
    switch (MD5SupportedLaneKind(Kind)) {
#if VERILOOM_MD5_LANES_AVX512
    case TLaneKind::Avx512:
        MD5LanesCompressAvx512(Lanes, Data, Blocks, Rest);
        Rest = 0;
        break;
#endif
#if VERILOOM_MD5_LANES_AVX2
    case TLaneKind::Avx2:
        // The kernel has 16 lanes, so the mask is split. For Mask 0x00030001 it takes lane 0, and
        // Rest becomes 0x00030000, which sends lanes 16 and 17 to CompressScalar.
        MD5LanesCompressAvx2(Lanes, Data, Blocks, Rest & 0xFFFF);
        Rest &= ~uint32_t{0xFFFF};
        break;
#endif
    // Scalar comes here with Rest still equal to Mask, so every requested lane goes through
    // CompressScalar.
    default:
        break;
    }
    if (Rest != 0)
        CompressScalar(Lanes, Data, Blocks, Rest);
}

unsigned MD5AppendPadding(uint8_t* End, uint64_t MessageSize)
{
    // A 0x80 byte, zeros up to 56 bytes modulo 64, then the length in bits modulo 2^64.
    const auto Used = static_cast<unsigned>(MessageSize % 64);
    // The 0x80 byte and the 8 length bytes need 9 bytes after the message. With Used 3, 52 zeros
    // make 61 bytes and fill the block. With Used 55 no zeros are needed, 9 bytes in all. With
    // Used 56 the length no longer fits, so 63 zeros carry it into a second block, 72 bytes in
    // all, which End must have room for.
    const unsigned Zeros = Used < 56 ? 55 - Used : 119 - Used;
    End[0] = 0x80;
    std::memset(End + 1, 0, Zeros);
    // MessageSize is the whole message, including blocks already compressed, not just the tail
    // before End. The shift drops the top three bits, which gives the required modulo.
    uint64_t Bits = MessageSize << 3;
    // Written low byte first by shifting, so the result does not depend on the machine's byte
    // order.
    for (unsigned I = 0; I < 8; ++I, Bits >>= 8)
        End[1 + Zeros + I] = static_cast<uint8_t>(Bits);
    return 1 + Zeros + 8;
}

void MD5LaneDigest(const TMD5Lanes& Lanes, unsigned Lane, std::string& Digest)
{
    Digest.clear();
    // The lane must already have taken its padding. Each word is written low byte first, so
    // 0x67452301 reads as 01234567.
    for (unsigned Word = 0; Word < 4; ++Word) {
        for (unsigned Byte = 0; Byte < 4; ++Byte)
            Digest += IntToLowerHex(2, Lanes.State[Word][Lane] >> (8 * Byte));
    }
}
