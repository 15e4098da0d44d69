// Loading a container from a scene stream costs the same per entry whatever the container's size:
// each program run reads 10^6 entries per iteration, as containers of 10^4, 10^5 or 10^6 entries, and
// prints the ratio of the larger sizes to the smallest (1.0 is flat).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <vector>

#include "c4d.h"
#include "ratio.h"

namespace {

constexpr Int32 kEntriesPerIteration = 1000000;

// The allocator hands blocks above its mapping threshold back to the kernel when they are freed, so
// only the largest containers would pay for fresh pages in every iteration. Keeping freed memory for
// reuse at every size measures the load itself.
const int kKeepFreedMemory = [] {
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  return 0;
}();

// A stream that holds kEntriesPerIteration entries as containers of `entries` each; the ids are
// scattered so that they come neither ascending nor descending.
std::vector<UChar> ContainersOf(Int32 entries) {
  BaseContainer bc;
  for (Int32 i = 0; i < entries; ++i)
    bc.SetInt32(static_cast<Int32>((Int64(i) * 7919) % 1000003), i);
  HyperFile out;
  out.OpenMemory(0, nullptr);
  for (Int32 written = 0; written < kEntriesPerIteration; written += entries)
    out.WriteContainer(bc);
  out.Close();
  return out.GetMemory();
}

void LoadContainers(benchmark::State& state, Int32 entries) {
  const std::vector<UChar> bytes = ContainersOf(entries);
  for (auto _ : state) {
    HyperFile in;
    in.OpenMemory(0, &bytes);
    for (Int32 read = 0; read < kEntriesPerIteration; read += entries) {
      BaseContainer bc;
      if (!in.ReadContainer(&bc)) state.SkipWithError("the container could not be read");
      benchmark::DoNotOptimize(bc.GetCount());
    }
  }
  state.SetItemsProcessed(state.iterations() * kEntriesPerIteration);
}

void LoadContainersOf1e4Entries(benchmark::State& state) {
  LoadContainers(state, 10000);
}
void LoadContainersOf1e5Entries(benchmark::State& state) {
  LoadContainers(state, 100000);
}
void LoadContainersOf1e6Entries(benchmark::State& state) {
  LoadContainers(state, 1000000);
}

}  // namespace

BENCHMARK(LoadContainersOf1e4Entries)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadContainersOf1e5Entries)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadContainersOf1e6Entries)->Unit(benchmark::kMillisecond);
BENCH_RATIO(LoadContainersOf1e5Entries, LoadContainersOf1e4Entries);
BENCH_RATIO(LoadContainersOf1e6Entries, LoadContainersOf1e4Entries);
