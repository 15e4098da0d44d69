#include "import/las/las_chunked_decode.h"

#include <atomic>
#include <thread>
#include <vector>

#include "import/every_nth.h"
#include "import/las/las_point_reader.h"
#include "maxon/parallelfor.h"

namespace {

// Points per run of chunks, rounded to whole chunks: small enough to keep every thread busy to the
// end, large enough that opening a reader per run does not count.
constexpr UInt64 kPointsPerRun = 100000;

struct Run {
  UInt64 first = 0;  // point index
  UInt64 end = 0;
  Int64 slot = 0;  // where its records start: the number of points considered before it
  LasTally tally;
  Bool complete = false;
};

UInt64 ConsideredBefore(UInt64 index, UInt64 nth) {
  return index / nth + (index % nth != 0);
}

std::vector<Run> PlanRuns(UInt64 pointCount, UInt64 chunkSize, UInt64 nth) {
  const UInt64 runPoints = chunkSize * std::max<UInt64>(1, kPointsPerRun / chunkSize);
  std::vector<Run> runs;
  for (UInt64 first = 0; first < pointCount; first += runPoints) {
    Run& run = runs.emplace_back();
    run.first = first;
    run.end = std::min(pointCount, first + runPoints);
    run.slot = static_cast<Int64>(ConsideredBefore(first, nth));
  }
  return runs;
}

void DecodeRun(const Char* path, Bool earthCentred, UInt64 nth, KeptPoints& points, Run& run) {
  LasPointReader reader;
  if (!reader.Open(path) || (run.first > 0 && !reader.SeekPoint(run.first))) return;
  LasPoint point;
  EveryNth considered(nth, run.first);
  for (UInt64 i = run.first; i < run.end; ++i) {
    if (!reader.ReadPoint(point)) return;
    if (considered.Next())
      ConsiderLasPoint(point, earthCentred, points, run.slot + run.tally.kept, run.tally);
  }
  run.complete = true;
}

}  // namespace

Bool DecodeChunksInParallel(const Char* path, const LasFileLayout& layout, UInt64 pointCount,
                            Bool earthCentred, Int32 nth, Int64 recordLimit, KeptPoints& points,
                            LasProgress& progress, LasTally& tally) {
  const auto step = static_cast<UInt64>(nth);
  const UInt64 considered = ConsideredBefore(pointCount, step);
  // Every considered point needs its slot, and no limit may stop the read early.
  if (!HasFixedChunks(layout) || !layout.chunkTableUsable || considered > static_cast<UInt64>(recordLimit) ||
      considered > static_cast<UInt64>(points.Capacity()))
    return false;
  std::vector<Run> runs = PlanRuns(pointCount, layout.chunkSize, step);
  if (runs.size() < 2) return false;

  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<Int64> keptSoFar{0};
  maxon::ParallelFor::Dynamic(0, static_cast<Int>(runs.size()), [&](Int i) {
    Run& run = runs[static_cast<size_t>(i)];
    DecodeRun(path, earthCentred, step, points, run);
    const Int64 kept = keptSoFar.fetch_add(run.tally.kept, std::memory_order_relaxed) + run.tally.kept;
    // The status bar belongs to the thread that started the load.
    if (std::this_thread::get_id() == caller) progress.Show(kept);
  });

  LasTally total;
  for (const Run& run : runs) {
    if (!run.complete) return false;
    points.MoveDown(total.kept, run.slot, run.tally.kept);
    total.Merge(run.tally);
  }
  tally = total;
  return true;
}
