#include "import/las/las_chunked_decode.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "import/every_nth.h"
#include "import/las/las_point_reader.h"
#include "maxon/parallelfor.h"

namespace {

// Points per run, rounded up to whole chunks: a run costs its reader a seek, so runs are kept small,
// and the threads' loads differ by at most one run at the end.
constexpr UInt64 kPointsPerRun = 50000;

// A worker reads its runs' bytes once, in order, so a buffer well below the sequential reader's is
// enough; it keeps the memory of all workers' readers small next to a small file's points.
constexpr Int64 kWorkerBufferBytes = 65536;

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

UInt64 RunPoints(UInt64 chunkSize) {
  return chunkSize * std::max<UInt64>(1, (kPointsPerRun + chunkSize - 1) / chunkSize);
}

std::vector<Run> PlanRuns(UInt64 pointCount, UInt64 chunkSize, UInt64 nth) {
  const UInt64 runPoints = RunPoints(chunkSize);
  std::vector<Run> runs;
  for (UInt64 first = 0; first < pointCount; first += runPoints) {
    Run& run = runs.emplace_back();
    run.first = first;
    run.end = std::min(pointCount, first + runPoints);
    run.slot = static_cast<Int64>(ConsideredBefore(first, nth));
  }
  return runs;
}

// Decodes one run with a reader that stands at point `at`, and moves `at` on; false when the run cannot
// be sought or read. The library finds a chunk damaged when the next one does not start where the
// chunk table says, as it starts that next chunk: so a run that is not the last reads the first point
// of the next run too, to stop where a sequential read stops.
Bool DecodeRun(LasPointReader& reader, UInt64& at, UInt64 pointCount, Bool earthCentred, UInt64 nth,
               KeptPoints& points, Run& run) {
  if (at != run.first && !reader.SeekPoint(run.first)) return false;
  LasPoint point;
  EveryNth considered(nth, run.first);
  // Tallied on this thread's stack: the runs lie side by side, and other threads decode the runs next
  // to this one at the same time.
  LasTally tally;
  for (UInt64 i = run.first; i < run.end; ++i) {
    if (!reader.ReadPoint(point)) return false;
    if (considered.Next()) ConsiderLasPoint(point, earthCentred, points, run.slot + tally.kept, tally);
  }
  at = run.end;
  if (run.end < pointCount) {
    if (!reader.ReadPoint(point)) return false;
    ++at;
  }
  run.tally = tally;
  run.complete = true;
  return true;
}

// What the workers share: the runs, the next one to take, whether one of them failed, the points kept
// so far, and the status bar, which belongs to the thread that started the load.
struct SharedRuns {
  std::vector<Run>& runs;
  LasProgress& progress;
  std::thread::id caller = std::this_thread::get_id();
  std::atomic<size_t> next{0};
  std::atomic<Bool> failed{false};
  std::atomic<Int64> kept{0};
};

// One worker: takes the next run until none is left, all with one reader of its own, opened when it
// has a run. Stops the others at the first run that fails.
void DecodeRunsOnOneReader(const Char* path, Bool earthCentred, UInt64 nth, KeptPoints& points,
                           SharedRuns& shared) {
  LasPointReader reader(kWorkerBufferBytes);
  Bool opened = false;
  UInt64 at = 0;  // the point the reader stands at
  for (size_t i = shared.next.fetch_add(1); i < shared.runs.size(); i = shared.next.fetch_add(1)) {
    if (shared.failed.load(std::memory_order_relaxed)) return;
    Run& run = shared.runs[i];
    opened = opened || reader.Open(path);
    if (!opened || !DecodeRun(reader, at, shared.runs.back().end, earthCentred, nth, points, run)) {
      shared.failed = true;
      return;
    }
    const Int64 kept = shared.kept.fetch_add(run.tally.kept, std::memory_order_relaxed) + run.tally.kept;
    if (std::this_thread::get_id() == shared.caller) shared.progress.Show(kept);
  }
}

}  // namespace

Bool DecodesInChunks(const LasFileLayout& layout, UInt64 pointCount, Int32 nth, Int64 recordLimit,
                     Int64 capacity) {
  const UInt64 considered = ConsideredBefore(pointCount, static_cast<UInt64>(nth));
  // Every considered point needs its slot, and no limit may stop the read early.
  return HasFixedChunks(layout) && layout.chunkTableUsable &&
         considered <= static_cast<UInt64>(recordLimit) && considered <= static_cast<UInt64>(capacity) &&
         pointCount > RunPoints(layout.chunkSize);
}

Bool DecodeChunksInParallel(const Char* path, const LasFileLayout& layout, UInt64 pointCount,
                            Bool earthCentred, Int32 nth, Int64 recordLimit, KeptPoints& points,
                            LasProgress& progress, LasTally& tally) {
  if (!DecodesInChunks(layout, pointCount, nth, recordLimit, points.Capacity())) return false;
  const auto step = static_cast<UInt64>(nth);
  std::vector<Run> runs = PlanRuns(pointCount, layout.chunkSize, step);

  SharedRuns shared{runs, progress};
  // As few workers as finish the runs in the same number of rounds: a worker that would sit out the last
  // round only waits, and its waiting costs time on the other cores.
  const size_t cores = std::max<size_t>(1, std::thread::hardware_concurrency());
  const size_t rounds = (runs.size() + cores - 1) / cores;
  const auto workers = static_cast<Int>((runs.size() + rounds - 1) / rounds);
  maxon::ParallelFor::Dynamic(0, workers,
                              [&](Int) { DecodeRunsOnOneReader(path, earthCentred, step, points, shared); });
  // Each thread's reader left the library's decoder tables in that thread's heap of the C library, which
  // keeps freed memory: give it back before the loaded points are handed on.
  malloc_trim(0);

  LasTally total;
  for (const Run& run : runs) {
    if (!run.complete) return false;
    points.MoveDown(total.kept, run.slot, run.tally.kept);
    total.Merge(run.tally);
  }
  tally = total;
  return true;
}
