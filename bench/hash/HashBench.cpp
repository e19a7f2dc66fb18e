// Digest speed over memory for each hash type, through the service in the pieces that
// HashFile reads; bytes per second are the figures to compare.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "hash/CryptoAPI.h"

namespace {

constexpr size_t PieceSize = 32 * 1024;

std::vector<uint8_t> Message(int64_t Size)
{
    std::vector<uint8_t> Bytes(static_cast<size_t>(Size));
    for (size_t I = 0; I < Bytes.size(); ++I)
        Bytes[I] = static_cast<uint8_t>(I * 131);
    return Bytes;
}

// One digest of a message of State.range(0) bytes per iteration.
void HashDigest(benchmark::State& State, int32_t HashType)
{
    const std::vector<uint8_t> Bytes = Message(State.range(0));
    std::string Digest;
    for (auto _ : State) {
        THashContext Context{};
        HashInit(&Context, HashType);
        for (size_t Offset = 0; Offset < Bytes.size(); Offset += PieceSize)
            HashUpdate(&Context, Bytes.data() + Offset,
                       static_cast<int32_t>(std::min(PieceSize, Bytes.size() - Offset)));
        HashFinal(&Context, Digest);
        benchmark::DoNotOptimize(Digest);
    }
    State.SetBytesProcessed(State.iterations() * State.range(0));
}

} // namespace

// MD5 also at the sizes where the per-digest cost shows; MD2 is slow enough at 64 KiB.
BENCHMARK_CAPTURE(HashDigest, MD5, HashTypeMD5)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK_CAPTURE(HashDigest, MD4, HashTypeMD4)->Arg(1 << 20);
BENCHMARK_CAPTURE(HashDigest, MD2, HashTypeMD2)->Arg(1 << 16);
BENCHMARK_CAPTURE(HashDigest, Adler32, HashTypeAdler32)->Arg(1 << 20);
