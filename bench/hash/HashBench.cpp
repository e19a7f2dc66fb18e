// Digest speed over memory, for each algorithm through its own routines and for MD5
// through the service; bytes per second are the figures to compare.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Adler.h"
#include "CryptoAPI.h"
#include "MD.h"

namespace {

std::vector<uint8_t> Message(int64_t Size)
{
    std::vector<uint8_t> Bytes(static_cast<size_t>(Size));
    for (size_t I = 0; I < Bytes.size(); ++I)
        Bytes[I] = static_cast<uint8_t>(I * 131);
    return Bytes;
}

template <TMDTransform Transform>
void MDDigest(benchmark::State& State)
{
    const std::vector<uint8_t> Bytes = Message(State.range(0));
    std::string Digest;
    for (auto _ : State) {
        TMDContext Context;
        MDInit(Context);
        MDUpdate(Context, Bytes.data(), static_cast<uint32_t>(Bytes.size()), Transform);
        MDFinal(Context, Transform, Digest);
        benchmark::DoNotOptimize(Digest);
    }
    State.SetBytesProcessed(State.iterations() * State.range(0));
}

void MD5Service(benchmark::State& State)
{
    const std::vector<uint8_t> Bytes = Message(State.range(0));
    std::string Digest;
    for (auto _ : State) {
        THashContext Context{};
        HashInit(&Context, HashTypeMD5);
        // In 32 KiB pieces, as HashFile feeds a whole file.
        for (size_t Offset = 0; Offset < Bytes.size(); Offset += 32768)
            HashUpdate(&Context, Bytes.data() + Offset, static_cast<int32_t>(std::min<size_t>(32768, Bytes.size() - Offset)));
        HashFinal(&Context, Digest);
        benchmark::DoNotOptimize(Digest);
    }
    State.SetBytesProcessed(State.iterations() * State.range(0));
}

void MD2Digest(benchmark::State& State)
{
    const std::vector<uint8_t> Bytes = Message(State.range(0));
    std::string Digest;
    for (auto _ : State) {
        TMD2Context Context;
        MD2Init(Context);
        MD2Update(Context, Bytes.data(), static_cast<uint32_t>(Bytes.size()));
        Digest.clear();
        MD2Final(Context, Digest);
        benchmark::DoNotOptimize(Digest);
    }
    State.SetBytesProcessed(State.iterations() * State.range(0));
}

void Adler32Digest(benchmark::State& State)
{
    const std::vector<uint8_t> Bytes = Message(State.range(0));
    std::string Digest;
    for (auto _ : State) {
        uint32_t Sum;
        Adler32Init(Sum);
        Adler32Update(Sum, Bytes.data(), static_cast<uint32_t>(Bytes.size()));
        Adler32Final(Sum, Digest);
        benchmark::DoNotOptimize(Digest);
    }
    State.SetBytesProcessed(State.iterations() * State.range(0));
}

} // namespace

BENCHMARK(MDDigest<MD5Transform>)->Name("MD5")->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(MD5Service)->Arg(1 << 20);
BENCHMARK(MDDigest<MD4Transform>)->Name("MD4")->Arg(1 << 20);
BENCHMARK(MD2Digest)->Arg(1 << 16);
BENCHMARK(Adler32Digest)->Arg(1 << 20);
