// The same bytes through every hash type, once whole and once in pieces of sizes the
// input chooses: the digests must agree and have the type's form. Adler-32 is also held
// to its definition, computed byte by byte.
#include "CryptoAPI.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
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

bool IsLowerHex(const std::string& Text)
{
    return Text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size)
{
    FuzzedDataProvider Input(Data, Size);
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
    return 0;
}
