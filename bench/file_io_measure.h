// Measuring file writers and readers on a busy virtual machine: the peak resident memory a run needs,
// an untimed warm-up run, and a fresh file for every timed write.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fileiomeasure {

// The folder of the benchmark files: SPARVO_BENCH_DIR, else the system's temporary folder.
std::filesystem::path BenchFolder();
// A file of this process in the benchmark folder.
std::filesystem::path BenchFile(const std::string& name);

// Starts the peak of resident memory over from what is resident now; answers that.
std::int64_t ResetPeak();
// How far the resident memory peaked above base since the last reset.
std::int64_t PeakSince(std::int64_t base);

// Removes the file and writes back what the system still holds for the disk, outside the timing, so
// that the next timed write makes a new file and pays for no earlier write-back.
void StartFresh(benchmark::State& state, const std::filesystem::path& file);

// A virtual machine may back memory that is touched the first time only slowly: every case runs once
// untimed first, so that each is measured on memory the process has used before.
template <typename Run>
void WarmUp(const Run& run) {
  if (!run()) std::fprintf(stderr, "warm-up run failed\n");
}

// Times write, which makes path anew each time; answers the peak memory it needed above what was
// resident before.
template <typename Write>
std::int64_t MeasureWrites(benchmark::State& state, const std::filesystem::path& path, const Write& write) {
  WarmUp(write);
  const std::int64_t base = ResetPeak();
  for (auto _ : state) {
    StartFresh(state, path);
    if (!write()) state.SkipWithError("the data could not be written");
  }
  const std::int64_t peak = PeakSince(base);
  std::filesystem::remove(path);
  return peak;
}

// Times read; prepare runs untimed before it and check (did the read give back the data? it also lets
// go of what was read) untimed after it. Answers the highest peak of memory a read needed above what
// was resident before it.
template <typename Prepare, typename Read, typename Check>
std::int64_t MeasureReads(benchmark::State& state, const Prepare& prepare, const Read& read,
                          const Check& check) {
  WarmUp([&] { return read() && check(); });
  std::int64_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    prepare();
    const std::int64_t base = ResetPeak();
    state.ResumeTiming();
    const bool done = read();
    state.PauseTiming();
    peak = std::max(peak, PeakSince(base));
    if (!check() || !done) state.SkipWithError("the data could not be read");
    state.ResumeTiming();
  }
  return peak;
}

}  // namespace fileiomeasure
