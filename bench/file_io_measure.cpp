/*
 * Linux-only helpers for file benchmarks that read current and peak resident memory from /proc and
 * name per-process files in a configurable folder. ResetPeak must come before PeakSince.
 */
#include "file_io_measure.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace fileiomeasure {

namespace {

// A figure of /proc/self/status in bytes (the file gives kB).
std::int64_t StatusBytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // This is a prefix match on "key:". atoll skips the spaces and stops at " kB", and a missing
    // key gives 0.
    if (line.rfind(key + ":", 0) == 0) return std::atoll(line.c_str() + key.size() + 1) * 1024;
  }
  return 0;
}

}  // namespace

std::filesystem::path BenchFolder() {
  const char* dir = std::getenv("SPARVO_BENCH_DIR");
  return dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
}

std::filesystem::path BenchFile(const std::string& name) {
  // The process id keeps the files of concurrent benchmark processes apart.
  return BenchFolder() / ("sparvo-bench-" + std::to_string(::getpid()) + "-" + name);
}

std::int64_t ResetPeak() {
  // Writing 5 resets VmHWM to the current resident size.
  std::ofstream("/proc/self/clear_refs") << "5";
  return StatusBytes("VmRSS");
}

std::int64_t PeakSince(std::int64_t base) {
  return StatusBytes("VmHWM") - base;
}

void StartFresh(benchmark::State& state, const std::filesystem::path& file) {
  state.PauseTiming();
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  ::sync();
  state.ResumeTiming();
}

}  // namespace fileiomeasure
