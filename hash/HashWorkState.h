// The hash service's working state: the one typed hasher that HashInit started, kept
// between calls behind THashContext::WorkState.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "hash/Adler.h"
#include "hash/CryptoAPI.h"
#include "hash/MD.h"

struct THashWorkState {
    std::variant<TMD2Hasher, TMD4Hasher, TMD5Hasher, TAdler32Hasher> Hasher;
};

// A started hasher for one of the hash type numbers; none for any other number.
std::optional<THashWorkState> StartHash(int32_t HashType);
// The hash type number of the hasher held.
int32_t HashTypeOf(const THashWorkState& State);
void UpdateHash(THashWorkState& State, const void* Data, size_t Count);
// Replaces Digest with the digest text; the state is spent afterwards.
void FinishHash(THashWorkState& State, std::string& Digest);
