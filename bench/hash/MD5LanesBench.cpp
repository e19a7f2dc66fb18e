// The multi-buffer MD5 kernel over memory, one thread: every lane busy with its own
// message, fed as the file scheduler feeds it (32 KiB a call). Bytes per second count
// all lanes together; compare them with single-stream MD5 in the same run.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "hash/MD.h"
#include "hash/MD5Lanes.h"

namespace {

constexpr uint64_t BlocksPerCall = 32 * 1024 / 64;

// Each lane's message differs, so no lane can share work with another.
std::vector<uint8_t> Messages(unsigned Lanes, uint64_t Size)
{
    std::vector<uint8_t> Bytes(Lanes * Size);
    for (size_t I = 0; I < Bytes.size(); ++I)
        Bytes[I] = static_cast<uint8_t>(I * 131 + I / Size);
    return Bytes;
}

// Range(0): bytes per message; Range(1): busy lanes, 0 for all of them.
void LaneKernel(benchmark::State& State, TLaneKind Kind)
{
    if (MD5SupportedLaneKind(Kind) != Kind) {
        State.SkipWithError("not supported by this processor");
        return;
    }
    const auto Size = static_cast<uint64_t>(State.range(0));
    const unsigned Lanes = State.range(1) == 0 ? MD5LaneCount(Kind) : static_cast<unsigned>(State.range(1));
    const std::vector<uint8_t> Bytes = Messages(Lanes, Size);
    TMD5Lanes Words{};
    const auto Mask = static_cast<uint32_t>((uint64_t(1) << Lanes) - 1);
    for (auto _ : State) {
        for (unsigned Lane = 0; Lane < Lanes; ++Lane)
            MD5LaneInit(Words, Lane);
        for (uint64_t Block = 0; Block < Size / 64; Block += BlocksPerCall) {
            const uint8_t* Data[MD5MaxLanes] = {};
            for (unsigned Lane = 0; Lane < Lanes; ++Lane)
                Data[Lane] = Bytes.data() + Lane * Size + 64 * Block;
            MD5LanesCompress(Kind, Words, Data, std::min(BlocksPerCall, Size / 64 - Block), Mask);
        }
        benchmark::DoNotOptimize(Words);
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Lanes * Size));
}

void SingleStream(benchmark::State& State)
{
    const auto Size = static_cast<uint64_t>(State.range(0));
    const std::vector<uint8_t> Bytes = Messages(1, Size);
    TMD5Hasher Hasher{};
    for (auto _ : State) {
        MD5Init(Hasher);
        for (uint64_t Offset = 0; Offset < Size; Offset += 64)
            MD5Compress(Hasher.Blocks.State, Bytes.data() + Offset);
        benchmark::DoNotOptimize(Hasher);
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Size));
}

} // namespace

BENCHMARK(SingleStream)->Name("MD5Lanes/single-stream")->Args({1 << 20});
BENCHMARK_CAPTURE(LaneKernel, scalar, TLaneKind::Scalar)->Name("MD5Lanes/scalar")->Args({1 << 20, 0});
BENCHMARK_CAPTURE(LaneKernel, avx2, TLaneKind::Avx2)->Name("MD5Lanes/avx2")->Args({1 << 20, 0})->Args({1 << 20, 1});
BENCHMARK_CAPTURE(LaneKernel, avx512, TLaneKind::Avx512)
    ->Name("MD5Lanes/avx512")
    ->Args({1 << 20, 0})
    ->Args({1 << 20, 1});
