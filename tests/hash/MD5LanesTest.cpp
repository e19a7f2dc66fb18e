// The multi-buffer MD5 kernel, every variant the processor has, against the scalar digest,
// and the choice of the kind.

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "HashTestSupport.h"
#include "hash/CryptoAPI.h"
#include "hash/MD5Lanes.h"

namespace {

// A message with its padding, as the lanes take it.
std::vector<uint8_t> Padded(const std::string& Message)
{
    std::vector<uint8_t> Bytes(Message.begin(), Message.end());
    Bytes.resize(Message.size() + 72);
    Bytes.resize(Message.size() + MD5AppendPadding(Bytes.data() + Message.size(), Message.size()));
    return Bytes;
}

// Hashes Messages in the lanes of Kind that Usable allows, in Kind's lane count unless
// LaneCount is given: a free lane takes the next message, and each call compresses the
// fewest blocks any busy lane has left, but at most MaxBlocks. Digests come back in the
// order of Messages.
std::vector<std::string> HashInLanes(TLaneKind Kind, const std::vector<std::string>& Messages, uint64_t MaxBlocks,
                                     uint32_t Usable = ~0u, unsigned LaneCount = 0)
{
    struct TBusy {
        size_t Message;
        std::vector<uint8_t> Bytes;
        size_t Offset;
    };
    std::vector<std::optional<TBusy>> Lanes(LaneCount != 0 ? LaneCount : MD5LaneCount(Kind));
    std::vector<std::string> Digests(Messages.size());
    TMD5Lanes State{};
    size_t NextMessage = 0;
    for (;;) {
        uint32_t Mask = 0;
        uint64_t Blocks = MaxBlocks;
        const uint8_t* Data[MD5MaxLanes] = {};
        for (unsigned Lane = 0; Lane < Lanes.size(); ++Lane) {
            if ((Usable >> Lane & 1) == 0)
                continue;
            if (!Lanes[Lane] && NextMessage < Messages.size()) {
                Lanes[Lane] = TBusy{NextMessage, Padded(Messages[NextMessage]), 0};
                ++NextMessage;
                MD5LaneInit(State, Lane);
            }
            if (!Lanes[Lane])
                continue;
            Mask |= 1u << Lane;
            Data[Lane] = Lanes[Lane]->Bytes.data() + Lanes[Lane]->Offset;
            Blocks = std::min<uint64_t>(Blocks, (Lanes[Lane]->Bytes.size() - Lanes[Lane]->Offset) / 64);
        }
        if (Mask == 0)
            return Digests;
        MD5LanesCompress(Kind, State, Data, Blocks, Mask);
        for (unsigned Lane = 0; Lane < Lanes.size(); ++Lane) {
            if ((Mask >> Lane & 1) == 0)
                continue;
            Lanes[Lane]->Offset += 64 * Blocks;
            if (Lanes[Lane]->Offset == Lanes[Lane]->Bytes.size()) {
                MD5LaneDigest(State, Lane, Digests[Lanes[Lane]->Message]);
                Lanes[Lane].reset();
            }
        }
    }
}

std::vector<std::string> ScalarDigests(const std::vector<std::string>& Messages)
{
    std::vector<std::string> Digests;
    for (const std::string& Message : Messages)
        Digests.push_back(DigestOf(HashTypeMD5, Message));
    return Digests;
}

std::string RandomBytes(std::mt19937& Random, size_t Size)
{
    std::string Bytes(Size, '\0');
    for (char& Byte : Bytes)
        Byte = static_cast<char>(Random());
    return Bytes;
}

struct TVector {
    std::string Message;
    std::string Digest;
};

// RFC 1321, appendix A.5.
const std::vector<TVector> Rfc1321Suite = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {Repeat("1234567890", 8), "57edf4a22be3c955ac49da2e2107b67a"},
};

class MD5LanesTest : public ::testing::TestWithParam<TLaneKind> {
protected:
    void SetUp() override
    {
        if (MD5SupportedLaneKind(GetParam()) != GetParam())
            GTEST_SKIP() << "this processor has no " << MD5LaneKindName(GetParam());
    }

    TLaneKind Kind() const { return GetParam(); }
    unsigned Lanes() const { return MD5LaneCount(GetParam()); }
};

TEST_P(MD5LanesTest, Rfc1321SuiteInEveryLane)
{
    // Each vector alone in each lane, the other lanes idle.
    for (unsigned Lane = 0; Lane < Lanes(); ++Lane) {
        for (const TVector& Vector : Rfc1321Suite)
            EXPECT_EQ(HashInLanes(Kind(), {Vector.Message}, 100, 1u << Lane)[0], Vector.Digest) << "lane " << Lane;
    }
    // All lanes busy at once, every vector in every lane over the rounds.
    std::vector<std::string> Messages;
    std::vector<std::string> Expected;
    for (unsigned Round = 0; Round < Rfc1321Suite.size(); ++Round) {
        for (unsigned Lane = 0; Lane < Lanes(); ++Lane) {
            const TVector& Vector = Rfc1321Suite[(Lane + Round) % Rfc1321Suite.size()];
            Messages.push_back(Vector.Message);
            Expected.push_back(Vector.Digest);
        }
    }
    EXPECT_EQ(HashInLanes(Kind(), Messages, 100), Expected);
}

TEST_P(MD5LanesTest, LengthsAroundTheBlockAndPaddingBoundaries)
{
    std::vector<std::string> Messages;
    for (const size_t Size : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129}) {
        Messages.push_back(std::string(Size, 'a'));
        Messages.push_back(Pattern(Size));
    }
    const std::vector<std::string> Expected = ScalarDigests(Messages);
    for (const uint64_t MaxBlocks : {1, 2, 1000})
        EXPECT_EQ(HashInLanes(Kind(), Messages, MaxBlocks), Expected) << MaxBlocks << " blocks a call";
}

TEST_P(MD5LanesTest, LanesOfUnequalLengthsFinishAtDifferentBlocks)
{
    // Lane L's message ends in block 3 * L + 1, so one lane after another finishes and idles.
    std::mt19937 Random(1321);
    std::vector<std::string> Messages;
    for (unsigned Lane = 0; Lane < Lanes(); ++Lane)
        Messages.push_back(RandomBytes(Random, 64 * 3 * Lane + 17 * Lane));
    const std::vector<std::string> Expected = ScalarDigests(Messages);
    for (const uint64_t MaxBlocks : {1, 4, 1000})
        EXPECT_EQ(HashInLanes(Kind(), Messages, MaxBlocks), Expected) << MaxBlocks << " blocks a call";
}

TEST_P(MD5LanesTest, FreedLanesAreRefilledWhileLongMessagesGoOn)
{
    // Long messages in the even lanes, runs of short ones through the odd lanes.
    std::mt19937 Random(64);
    std::vector<std::string> Messages;
    for (unsigned I = 0; I < 10 * Lanes(); ++I)
        Messages.push_back(RandomBytes(Random, I < Lanes() && I % 2 == 0 ? 20000 + I : Random() % 300));
    const std::vector<std::string> Expected = ScalarDigests(Messages);
    for (const uint64_t MaxBlocks : {1, 7, 1000})
        EXPECT_EQ(HashInLanes(Kind(), Messages, MaxBlocks), Expected) << MaxBlocks << " blocks a call";
}

TEST_P(MD5LanesTest, LanesOutsideTheMaskKeepTheirState)
{
    TMD5Lanes State{};
    const uint8_t* Data[MD5MaxLanes] = {};
    const std::string Block = Pattern(128);
    for (unsigned Lane = 0; Lane < MD5MaxLanes; ++Lane) {
        for (unsigned Word = 0; Word < 4; ++Word)
            State.State[Word][Lane] = 1000 * Lane + Word;
    }
    // Only the odd lanes are fed; the idle ones get no data at all.
    uint32_t Mask = 0;
    for (unsigned Lane = 1; Lane < Lanes(); Lane += 2) {
        Mask |= 1u << Lane;
        Data[Lane] = reinterpret_cast<const uint8_t*>(Block.data());
    }
    const TMD5Lanes Before = State;
    MD5LanesCompress(Kind(), State, Data, 2, Mask);
    for (unsigned Lane = 0; Lane < MD5MaxLanes; ++Lane) {
        for (unsigned Word = 0; Word < 4; ++Word) {
            const bool Fed = (Mask >> Lane & 1) != 0;
            EXPECT_EQ(State.State[Word][Lane] != Before.State[Word][Lane], Fed) << "lane " << Lane << " word " << Word;
        }
    }
}

std::string KindName(const ::testing::TestParamInfo<TLaneKind>& Info)
{
    return MD5LaneKindName(Info.param);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, MD5LanesTest,
                         ::testing::Values(TLaneKind::Scalar, TLaneKind::Avx2, TLaneKind::Avx512), KindName);

TEST(MD5LanePadding, LengthInBitsOfMessagesBeyond4GiB)
{
    uint8_t Tail[72];
    // 2^32 + 5 bytes: 5 bytes into a block, so the length ends that block.
    const uint64_t Size = (uint64_t(1) << 32) + 5;
    ASSERT_EQ(MD5AppendPadding(Tail, Size), 59u);
    EXPECT_EQ(Tail[0], 0x80);
    EXPECT_TRUE(std::all_of(Tail + 1, Tail + 51, [](uint8_t Byte) { return Byte == 0; }));
    const uint8_t Bits[8] = {0x28, 0, 0, 0, 0x08, 0, 0, 0};
    EXPECT_TRUE(std::equal(Bits, Bits + 8, Tail + 51));
}

TEST(MD5LaneKind, TheWidestSupportedKindUpToTheCap)
{
    EXPECT_EQ(MD5SupportedLaneKind(TLaneKind::Scalar), TLaneKind::Scalar);
    EXPECT_LE(MD5SupportedLaneKind(TLaneKind::Avx2), TLaneKind::Avx2);
    EXPECT_GE(MD5SupportedLaneKind(TLaneKind::Avx512), MD5SupportedLaneKind(TLaneKind::Avx2));
    EXPECT_EQ(MD5LaneCount(TLaneKind::Avx512), 32u);
    EXPECT_EQ(MD5LaneCount(TLaneKind::Avx2), 16u);
    EXPECT_EQ(MD5LaneCount(TLaneKind::Scalar), 1u);
}

TEST(MD5LaneKind, OnlyTheThreeNamesCapTheKind)
{
    struct TCase {
        const char* Setting;
        bool Valid;
        TLaneKind Cap;
    };
    const TCase Cases[] = {
        {nullptr, true, TLaneKind::Avx512},  {"scalar", true, TLaneKind::Scalar}, {"avx2", true, TLaneKind::Avx2},
        {"avx512", true, TLaneKind::Avx512}, {"bogus", false, TLaneKind::Avx2},   {"", false, TLaneKind::Avx2},
        {"AVX2", false, TLaneKind::Avx2},    {"avx2 ", false, TLaneKind::Avx2},   {"sse9", false, TLaneKind::Avx2},
    };
    for (const TCase& Case : Cases) {
        const char* Shown = Case.Setting != nullptr ? Case.Setting : "(unset)";
        TLaneKind Cap = TLaneKind::Avx2;
        EXPECT_EQ(MD5LaneCapFromSetting(Case.Setting, Cap), Case.Valid) << Shown;
        EXPECT_EQ(Cap, Case.Cap) << Shown;
    }
}

TEST(MD5LaneKind, TheDefaultIsAlwaysASupportedKind)
{
    const TLaneKind Before = MD5DefaultLaneKind();
    for (const TLaneKind Wanted : {TLaneKind::Scalar, TLaneKind::Avx2, TLaneKind::Avx512}) {
        MD5SetDefaultLaneKind(Wanted);
        EXPECT_EQ(MD5DefaultLaneKind(), MD5SupportedLaneKind(Wanted)) << MD5LaneKindName(Wanted);
    }
    MD5SetDefaultLaneKind(Before);
    EXPECT_EQ(MD5DefaultLaneKind(), Before);
}

// Whatever kind is asked for, and however many lanes are fed, every lane comes out right:
// a kind the processor (or the build) lacks runs as the widest one it has, and lanes
// beyond a kind's count run as scalar ones, rather than stopping the program.
TEST(MD5LaneKind, AnyKindHashesAllLanesRight)
{
    std::mt19937 Random(2026);
    std::vector<std::string> Messages;
    for (unsigned I = 0; I < 3 * MD5MaxLanes; ++I)
        Messages.push_back(RandomBytes(Random, Random() % 400));
    const std::vector<std::string> Expected = ScalarDigests(Messages);
    for (const TLaneKind Kind : {TLaneKind::Scalar, TLaneKind::Avx2, TLaneKind::Avx512}) {
        EXPECT_LE(MD5SupportedLaneKind(Kind), Kind);
        EXPECT_EQ(MD5SupportedLaneKind(MD5SupportedLaneKind(Kind)), MD5SupportedLaneKind(Kind));
        EXPECT_EQ(HashInLanes(Kind, Messages, 3, ~0u, MD5MaxLanes), Expected) << MD5LaneKindName(Kind);
    }
}

} // namespace
