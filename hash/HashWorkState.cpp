/*
 * Turns a hash type number into a typed hasher and then runs whichever one the state holds.
 * StartHash picks the hasher by number; the later calls visit the variant, where the held type
 * alone selects the functions, so no number is stored beside it. A new hash needs a variant
 * alternative, a specialization here and a case in StartHash.
 */
#include "hash/HashWorkState.h"

#include <type_traits>

namespace {

// Each hasher's type number and functions, so that one visit serves every hash.
template <typename THasher>
struct THashFunctions;

// The primary template has no definition, so a variant alternative without a specialization fails
// to compile.
template <>
struct THashFunctions<TMD2Hasher> {
    static constexpr int32_t Type = HashTypeMD2;
    static constexpr auto Init = MD2Init;
    static constexpr auto Update = MD2Update;
    static constexpr auto Final = MD2Final;
};

template <>
struct THashFunctions<TMD4Hasher> {
    static constexpr int32_t Type = HashTypeMD4;
    static constexpr auto Init = MD4Init;
    static constexpr auto Update = MD4Update;
    static constexpr auto Final = MD4Final;
};

template <>
struct THashFunctions<TMD5Hasher> {
    static constexpr int32_t Type = HashTypeMD5;
    static constexpr auto Init = MD5Init;
    static constexpr auto Update = MD5Update;
    static constexpr auto Final = MD5Final;
};

template <>
struct THashFunctions<TAdler32Hasher> {
    static constexpr int32_t Type = HashTypeAdler32;
    static constexpr auto Init = Adler32Init;
    static constexpr auto Update = Adler32Update;
    static constexpr auto Final = Adler32Final;
};

// Inside the visitors decltype gives a reference, to const in HashTypeOf, which matches no
// specialization until stripped.
template <typename THasher>
using TFunctionsOf = THashFunctions<std::remove_cvref_t<THasher>>;

template <typename THasher>
THashWorkState Started()
{
    THasher Hasher;
    THashFunctions<THasher>::Init(Hasher);
    return THashWorkState{Hasher};
}

} // namespace

std::optional<THashWorkState> StartHash(int32_t HashType)
{
    switch (HashType) {
    case HashTypeMD2:
        return Started<TMD2Hasher>();
    case HashTypeMD4:
        return Started<TMD4Hasher>();
    case HashTypeMD5:
        return Started<TMD5Hasher>();
    case HashTypeAdler32:
        return Started<TAdler32Hasher>();
    }
    return std::nullopt;
}

int32_t HashTypeOf(const THashWorkState& State)
{
    return std::visit([](const auto& Hasher) { return TFunctionsOf<decltype(Hasher)>::Type; }, State.Hasher);
}

void UpdateHash(THashWorkState& State, const void* Data, size_t Count)
{
    // The parameter must be a reference: a copy would take in the data and then be dropped.
    std::visit([&](auto& Hasher) { TFunctionsOf<decltype(Hasher)>::Update(Hasher, Data, Count); }, State.Hasher);
}

// The variant keeps its alternative, so HashTypeOf still answers afterwards.
void FinishHash(THashWorkState& State, std::string& Digest)
{
    std::visit([&](auto& Hasher) { TFunctionsOf<decltype(Hasher)>::Final(Hasher, Digest); }, State.Hasher);
}
