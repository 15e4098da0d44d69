// Loading (and freeing) an object tree should cost the same per object however large the tree is: a
// parent with 100,000 children against ten parents' worth of 10,000, and the same for a chain of
// objects each under the one before.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "c4d.h"
#include "crafted_scene.h"
#include "ratio.h"

namespace {

constexpr Int32 kLarge = 100000;
constexpr Int32 kSmall = 10000;

// Crafted files in the temporary folder, written on first use and removed when the program ends.
class CraftedFiles {
 public:
  CraftedFiles() = default;
  CraftedFiles(const CraftedFiles&) = delete;
  CraftedFiles& operator=(const CraftedFiles&) = delete;
  ~CraftedFiles() {
    std::error_code ignored;
    for (const auto& [key, path] : paths_)
      std::filesystem::remove(path, ignored);
  }

  const std::string& Get(craftedscene::Shape shape, Int32 count) {
    std::string& path = paths_[{shape, count}];
    if (path.empty()) {
      const std::string name = "sparvo-bench-" + std::to_string(::getpid()) + "-" +
                               std::to_string(static_cast<int>(shape)) + "-" + std::to_string(count) + ".scn";
      path = (std::filesystem::temp_directory_path() / name).string();
      craftedscene::Write(path, shape, count);
    }
    return path;
  }

 private:
  std::map<std::pair<craftedscene::Shape, Int32>, std::string> paths_;
};

CraftedFiles g_files;

void LoadAndFree(const std::string& path) {
  BaseDocument* doc = LoadDocument(Filename(String(path)), SCENEFILTER::OBJECTS, nullptr);
  benchmark::DoNotOptimize(doc);
  BaseDocument::Free(doc);
}

void LoadTimes(benchmark::State& state, craftedscene::Shape shape, Int32 count, int times) {
  const std::string& path = g_files.Get(shape, count);
  for (auto _ : state) {
    for (int i = 0; i < times; ++i)
      LoadAndFree(path);
  }
  state.SetItemsProcessed(state.iterations() * count * times);
}

void WideParent100k(benchmark::State& state) {
  LoadTimes(state, craftedscene::Shape::Wide, kLarge, 1);
}
void WideParent10kTenTimes(benchmark::State& state) {
  LoadTimes(state, craftedscene::Shape::Wide, kSmall, kLarge / kSmall);
}
void DeepChain100k(benchmark::State& state) {
  LoadTimes(state, craftedscene::Shape::Deep, kLarge, 1);
}
void DeepChain10kTenTimes(benchmark::State& state) {
  LoadTimes(state, craftedscene::Shape::Deep, kSmall, kLarge / kSmall);
}

}  // namespace

BENCHMARK(WideParent100k)->Unit(benchmark::kMillisecond);
BENCHMARK(WideParent10kTenTimes)->Unit(benchmark::kMillisecond);
BENCHMARK(DeepChain100k)->Unit(benchmark::kMillisecond);
BENCHMARK(DeepChain10kTenTimes)->Unit(benchmark::kMillisecond);
BENCH_RATIO(WideParent100k, WideParent10kTenTimes);
BENCH_RATIO(DeepChain100k, DeepChain10kTenTimes);
