// The splat compositor's hot paths: the three preparation passes over 10 million splats on every
// core against the same passes on one core, compositing the samples of a dense cloud against a bare
// walk over the same per-pixel lists, and the depth sort of those lists against a plain heap sort.
#include <benchmark/benchmark.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "interleaved.h"
#include "render/splat_composite.h"
#include "render/splat_frame.h"
#include "render/splat_sort.h"

namespace {

// How far the camera rays of the samples reach: past every splat.
constexpr Float kRayReach = 1e30;

// Splats spread over the view of a perspective camera at the origin looking along +z.
class SplatScene {
 public:
  SplatScene(Int count, Int32 width, Int32 height, Float32 diameter) : width_(width), height_(height) {
    if (!splats_.Resize(count)) std::printf("no memory for the splats\n");
    std::mt19937 random(5);
    std::uniform_real_distribution<Float> unit(0.0, 1.0);
    for (SplatRecord& splat : splats_) {
      const Float depth = 10.0 + 90.0 * unit(random);
      const Float sx = width * unit(random), sy = height * unit(random);
      splat.position = Vector((sx - width / 2.0) / width * depth, (sy - height / 2.0) / width * depth, depth);
      splat.size = splat.builtSize = diameter;
      splat.red = static_cast<UInt16>(unit(random) * 65535);
      splat.green = 30000;
      splat.blue = 10000;
      splat.edge = 49151;
      splat.fade = 3276;
      splat.flags = kSplatFixedPixelSize;
    }
    descriptor_.outline = 1.0;
    frame_.camera.scale = Vector(width, width, 0);
    frame_.camera.offset = Vector(width / 2.0, height / 2.0, 0);
    frame_.pixelWidthAt1000 = 1000.0 / width;
    frame_.splats = splats_.GetFirst();
    frame_.splatCount = count;
    frame_.descriptors = &descriptor_;
    frame_.descriptorCount = 1;
  }

  // One frame's preparation as the video post runs it: cells cleared, the three passes.
  void Prepare() {
    frame_.grid.Reset(width_, height_);
    frame_.splats = splats_.GetFirst();
    frame_.splatCount = splats_.GetCount();
    if (BuildPixelLists(frame_) != 0) std::printf("the pixel lists could not be built\n");
  }

  // One camera sample per pixel, composited.
  double CompositeAll() {
    double sum = 0.0;
    for (Int32 y = 0; y < height_; ++y)
      for (Int32 x = 0; x < width_; ++x) {
        SplatSample sample;
        sample.direction = Vector((x + 0.5 - width_ / 2.0) / width_, (y + 0.5 - height_ / 2.0) / width_, 1.0);
        sample.direction = sample.direction / sample.direction.GetLength();
        sample.distance = kRayReach;
        sample.point = sample.direction * kRayReach;
        sum += CompositeSample(frame_, sample, nullptr).colour.x;
      }
    return sum;
  }

  // The same pixels' lists walked bare: every listed splat in front of the ray's end blended into the
  // pixel by a fixed opacity, front to back, as long as light comes through.
  double WalkAll() {
    double sum = 0.0;
    for (Int32 y = 0; y < height_; ++y)
      for (Int32 x = 0; x < width_; ++x) {
        const PixelCell& cell = frame_.grid.At(x, y);
        double transmittance = 1.0, red = 0.0, green = 0.0, blue = 0.0;
        for (UInt32 k = 0; k < cell.count && transmittance > 0.0; ++k) {
          const SplatRecord& splat = splats_[cell.list[k]];
          if (splat.depth >= kRayReach) continue;
          const double alpha = 0.25 * transmittance;
          red += splat.red * alpha;
          green += splat.green * alpha;
          blue += splat.blue * alpha;
          transmittance -= alpha;
        }
        sum += red + green + blue;
      }
    return sum;
  }

  Int64 ListedEntries() const { return frame_.indices.GetCount(); }

  // The pixels' lists, each in splat order as the preparation gathers them before it sorts them.
  std::vector<UInt32> ListsInSplatOrder() {
    std::vector<UInt32> lists(frame_.indices.GetFirst(),
                              frame_.indices.GetFirst() + frame_.indices.GetCount());
    const UInt32* const first = frame_.indices.GetFirst();
    for (const PixelCell& cell : frame_.grid) {
      const UInt32 count = cell.count.load(std::memory_order_relaxed);
      if (count != 0)
        std::sort(lists.begin() + (cell.list - first), lists.begin() + (cell.list - first) + count);
    }
    return lists;
  }

  // Sorts every pixel's list in a copy of the unsorted lists, by sort(list, count, splats).
  template <typename Sort>
  void SortAll(std::vector<UInt32>& lists, const std::vector<UInt32>& unsorted, const Sort& sort) {
    lists = unsorted;
    const UInt32* const first = frame_.indices.GetFirst();
    for (Int32 y = 0; y < height_; ++y)
      for (Int32 x = 0; x < width_; ++x) {
        const PixelCell& cell = frame_.grid.At(x, y);
        const UInt32 count = cell.count.load(std::memory_order_relaxed);
        if (count != 0) sort(lists.data() + (cell.list - first), count, splats_.GetFirst());
      }
  }

 private:
  Int32 width_, height_;
  SplatArray splats_;  // in the host's array, as the document's hook holds them
  ObjectRenderDescriptor descriptor_;
  SplatFrame frame_;
};

void PreparationPasses(benchmark::State& state) {
  SplatScene scene(10'000'000, 1920, 1080, 2.0f);
  tbb::task_arena all(tbb::task_arena::automatic);
  tbb::task_arena one(1);
  benchratio::Interleaved result;
  for (auto _ : state) {
    result = benchratio::RunInterleaved([&] { all.execute([&] { scene.Prepare(); }); },
                                        [&] { one.execute([&] { scene.Prepare(); }); });
  }
  const unsigned cores = std::thread::hardware_concurrency();
  std::printf("10 M splats at 1920 x 1080, %lld list entries, %u cores\n",
              static_cast<long long>(scene.ListedEntries()), cores);
  benchratio::PrintInterleaved("passes on every core", "passes on one core", result);
  std::printf("speed-up %.2f = %.2f x core count (goal >= 0.7)\n", 1.0 / result.median,
              1.0 / result.median / cores);
  state.counters["speedup"] = 1.0 / result.median;
}

void CompositingDenseCloud(benchmark::State& state) {
  SplatScene scene(1'000'000, 640, 480, 4.0f);
  scene.Prepare();
  double firstPass = 0.0;
  const double firstSeconds = benchratio::SecondsOf([&] { firstPass = scene.CompositeAll(); });
  benchmark::DoNotOptimize(firstPass);
  benchratio::Interleaved result;
  for (auto _ : state) {
    result = benchratio::RunInterleaved([&] { benchmark::DoNotOptimize(scene.CompositeAll()); },
                                        [&] { benchmark::DoNotOptimize(scene.WalkAll()); });
  }
  const double samples = 640.0 * 480.0;
  std::printf("dense cloud: %.0f splats listed per pixel on average; first pass %.4f s\n",
              static_cast<double>(scene.ListedEntries()) / samples, firstSeconds);
  benchratio::PrintInterleaved("compositing", "bare list walk", result);
  std::printf("compositing: %.3g samples/s (goal: at most 1.2 x the bare walk)\n",
              samples / result.measuredSeconds);
  state.counters["ratio"] = result.median;
}

// The depth sort of every pixel's list of a dense cloud against the heap sort of the same keys that
// it falls back to, and against the heap sort that compares the splats' depths in place; all three
// leave every list in the same order.
void DepthSortDenseCloud(benchmark::State& state) {
  SplatScene scene(1'000'000, 640, 480, 4.0f);
  scene.Prepare();
  const std::vector<UInt32> unsorted = scene.ListsInSplatOrder();
  std::vector<UInt32> sorted, byHeapOfKeys, inPlace;
  const auto heapSort = [](UInt32* list, Int count, const SplatRecord* splats) {
    SortList order(splats);
    order.Sort(list, count, sizeof(UInt32));
  };
  benchratio::Interleaved againstKeys, againstInPlace;
  for (auto _ : state) {
    againstKeys = benchratio::RunInterleaved([&] { scene.SortAll(sorted, unsorted, SortByDepth); },
                                             [&] { scene.SortAll(byHeapOfKeys, unsorted, HeapSortByDepth); });
    againstInPlace = benchratio::RunInterleaved([&] { scene.SortAll(sorted, unsorted, SortByDepth); },
                                                [&] { scene.SortAll(inPlace, unsorted, heapSort); });
  }
  std::printf("dense cloud: %lld list entries; the three sorts leave the lists %s\n",
              static_cast<long long>(unsorted.size()),
              sorted == byHeapOfKeys && sorted == inPlace ? "the same" : "DIFFERENT");
  benchratio::PrintInterleaved("depth sort", "heap sort of the keys", againstKeys);
  benchratio::PrintInterleaved("depth sort", "heap sort comparing in place", againstInPlace);
  state.counters["ratio"] = againstKeys.median;
}

}  // namespace

BENCHMARK(PreparationPasses)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(CompositingDenseCloud)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(DepthSortDenseCloud)->Unit(benchmark::kMillisecond)->Iterations(1);
