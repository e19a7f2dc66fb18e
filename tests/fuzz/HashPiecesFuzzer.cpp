// The same bytes through every hash type, once whole and once in pieces of sizes the
// input chooses: the digests must agree and have the type's form. Adler-32 is also held
// to its definition, computed byte by byte. The pieces, as separate messages, also go
// through MD5's lanes in an order of refills the input chooses, and must get the digests
// the scalar code gives them.
#include "hash/CryptoAPI.h"
#include "hash/MD5Lanes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

void Require(bool Holds, const char* What)
{
    if (!Holds) {
        std::fprintf(stderr, "violated: %s\n", What);
        std::abort();
    }
}

std::string Digest(int32_t HashType, const std::vector<uint8_t>& Message, const std::vector<std::size_t>& Pieces)
{
    THashContext Context{};
    Require(HashInit(&Context, HashType) == HashErrNone, "HashInit");
    std::size_t Done = 0;
    // Pieces are taken in turn; zero-sized ones too, but a round of only those ends it.
    while (Done < Message.size()) {
        std::size_t Before = Done;
        for (std::size_t Piece : Pieces) {
            std::size_t Count = std::min(Piece, Message.size() - Done);
            Require(HashUpdate(&Context, Message.data() + Done, static_cast<int32_t>(Count)) == HashErrNone,
                    "HashUpdate");
            Done += Count;
        }
        if (Done == Before)
            break;
    }
    if (Done < Message.size())
        Require(HashUpdate(&Context, Message.data() + Done, static_cast<int32_t>(Message.size() - Done)) == HashErrNone,
                "HashUpdate of the rest");
    std::string Text;
    Require(HashFinal(&Context, Text) == HashErrNone, "HashFinal");
    Require(Context.WorkState == nullptr, "no working state left");
    return Text;
}

std::string Adler32ByDefinition(const std::vector<uint8_t>& Message)
{
    uint32_t A = 1;
    uint32_t B = 0;
    for (uint8_t Byte : Message) {
        A = (A + Byte) % 65521;
        B = (B + A) % 65521;
    }
    char Text[9];
    std::snprintf(Text, sizeof Text, "%08x", (B << 16) | A);
    return Text;
}

// Hashes each message in a lane of Kind. Random picks, round by round, which free lanes
// take the next message and how many blocks the round compresses.
std::vector<std::string> LaneDigests(TLaneKind Kind, const std::vector<std::vector<uint8_t>>& Messages,
                                     std::minstd_rand& Random)
{
    struct TBusy {
        std::size_t Message;
        std::vector<uint8_t> Bytes;
        std::size_t Offset;
    };
    std::vector<std::optional<TBusy>> Lanes(MD5LaneCount(Kind));
    std::vector<std::string> Digests(Messages.size());
    TMD5Lanes State{};
    std::size_t Next = 0;
    for (;;) {
        const auto Takers = static_cast<uint32_t>(Random() ^ Random() << 16);
        uint32_t Mask = 0;
        uint64_t Blocks = 1 + Random() % 8;
        const uint8_t* Data[MD5MaxLanes] = {};
        for (unsigned Lane = 0; Lane < Lanes.size(); ++Lane) {
            // A lane always takes one when none is busy, so that every message is hashed.
            if (!Lanes[Lane] && Next < Messages.size() && ((Takers >> Lane & 1) != 0 || Mask == 0)) {
                std::vector<uint8_t> Bytes = Messages[Next];
                Bytes.resize(Bytes.size() + 72);
                Bytes.resize(Messages[Next].size()
                             + MD5AppendPadding(Bytes.data() + Messages[Next].size(), Messages[Next].size()));
                Lanes[Lane] = TBusy{Next++, std::move(Bytes), 0};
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

bool IsLowerHex(const std::string& Text)
{
    return Text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size)
{
    FuzzedDataProvider Input(Data, Size);
    const auto Kind = MD5SupportedLaneKind(static_cast<TLaneKind>(Input.ConsumeIntegralInRange<int>(0, 2)));
    std::minstd_rand Random(Input.ConsumeIntegral<uint32_t>());
    std::vector<std::size_t> Pieces(Input.ConsumeIntegralInRange<std::size_t>(0, 12));
    for (std::size_t& Piece : Pieces)
        Piece = Input.ConsumeIntegralInRange<std::size_t>(0, 300);
    const std::vector<uint8_t> Message = Input.ConsumeRemainingBytes<uint8_t>();

    for (int32_t HashType : {HashTypeMD2, HashTypeMD4, HashTypeMD5, HashTypeAdler32}) {
        const std::string Whole = Digest(HashType, Message, {});
        Require(Whole.size() == (HashType == HashTypeAdler32 ? 8u : 32u) && IsLowerHex(Whole), "the digest's form");
        Require(Digest(HashType, Message, Pieces) == Whole, "pieces give the digest of the whole");
    }
    Require(Digest(HashTypeAdler32, Message, {}) == Adler32ByDefinition(Message), "Adler-32 by its definition");

    // The message cut at the pieces' sizes, in turn (empty ones too), and the whole of it.
    std::vector<std::vector<uint8_t>> Messages;
    const bool Cuts = std::any_of(Pieces.begin(), Pieces.end(), [](std::size_t Piece) { return Piece > 0; });
    for (std::size_t Done = 0, I = 0; Cuts && Done < Message.size(); ++I) {
        const std::size_t Count = std::min(Pieces[I % Pieces.size()], Message.size() - Done);
        const auto Start = Message.begin() + static_cast<std::ptrdiff_t>(Done);
        Messages.emplace_back(Start, Start + static_cast<std::ptrdiff_t>(Count));
        Done += Count;
    }
    Messages.push_back(Message);
    const std::vector<std::string> Lanes = LaneDigests(Kind, Messages, Random);
    for (std::size_t I = 0; I < Messages.size(); ++I)
        Require(Lanes[I] == Digest(HashTypeMD5, Messages[I], {}), "a lane gives the scalar digest");
    return 0;
}
