// Scene files carry the point arrays of every layer: writing and reading an array through the scene
// stream should cost little more than copying its bytes twice.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "c4d.h"
#include "ratio.h"

namespace {

// Points of three coordinates each: 1 << 20 points give 3,145,728 values, which still fits the
// Int32 count that WriteArray and ReadArray take.
constexpr Int32 kPoints = 1 << 20;

std::vector<Float> Positions() {
  std::vector<Float> values(static_cast<size_t>(kPoints) * 3);
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = static_cast<Float>(i) * 0.25;
  return values;
}

// Each iteration opens a fresh memory stream, so the timing covers growing its buffer as well as
// writing and reading the array.
void SceneStreamArrayRoundTrip(benchmark::State& state) {
  const std::vector<Float> positions = Positions();
  std::vector<Float> back(positions.size());
  for (auto _ : state) {
    HyperFile out;
    out.OpenMemory(0, nullptr);
    out.WriteArray(positions.data(), HYPERFILEARRAY::REAL, 8, kPoints * 3);
    HyperFile in;
    // The reader is opened on the writer's memory, so out must stay alive until ReadArray returns.
    in.OpenMemory(0, &out.GetMemory());
    in.ReadArray(back.data(), HYPERFILEARRAY::REAL, 8, kPoints * 3);
    benchmark::DoNotOptimize(back.data());
  }
}

void CopyTwiceBaseline(benchmark::State& state) {
  const std::vector<Float> positions = Positions();
  std::vector<Float> back(positions.size());
  for (auto _ : state) {
    // Allocated inside the loop so the baseline pays a buffer allocation each iteration, as the
    // stream does.
    std::vector<UChar> bytes(positions.size() * sizeof(Float));
    std::memcpy(bytes.data(), positions.data(), bytes.size());
    // Copy-constructing makes the second copy, with its own allocation.
    std::vector<UChar> copy = bytes;
    std::memcpy(back.data(), copy.data(), copy.size());
    benchmark::DoNotOptimize(back.data());
  }
}

}  // namespace

BENCHMARK(SceneStreamArrayRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyTwiceBaseline)->Unit(benchmark::kMillisecond);
BENCH_RATIO(SceneStreamArrayRoundTrip, CopyTwiceBaseline);
