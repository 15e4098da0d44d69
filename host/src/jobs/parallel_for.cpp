/*
 * Runs a parallel loop over [from, to) with oneTBB, calling run(context, begin, end) once per
 * piece. Run first applies the tests' thread limit. With a limit it runs the loop inside a task
 * arena of that many slots; otherwise it uses the current arena. Dynamic loops are split down to
 * pieces no larger than the grain, while static loops get at least one even share per thread.
 */
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>

#include "jobs/job_threads.h"
#include "maxon/parallelfor.h"

namespace maxon::parallelfor_detail {

namespace {

void RunInArena(Int from, Int to, Int granularity, Bool dynamic, void (*run)(void*, Int, Int),
                void* context) {
  const auto piece = [run, context](const tbb::blocked_range<Int>& range) {
    run(context, range.begin(), range.end());
  };
  if (dynamic) {
    tbb::parallel_for(tbb::blocked_range<Int>(from, to, static_cast<size_t>(std::max<Int>(granularity, 1))),
                      piece, tbb::simple_partitioner());
  } else {
    const Int threads = std::max(tbb::this_task_arena::max_concurrency(), 1);
    // This is the range divided by the thread count, rounded up, but never below the grain. For
    // example, 100 items on 8 threads with grain 1 give (100 + 7) / 8 = 13, so no piece is split
    // below 13 items.
    const Int part = std::max<Int>((to - from + threads - 1) / threads, std::max<Int>(granularity, 1));
    tbb::parallel_for(tbb::blocked_range<Int>(from, to, static_cast<size_t>(part)), piece,
                      tbb::static_partitioner());
  }
}

}  // namespace

void Run(Int from, Int to, Int threadCount, Int granularity, Bool dynamic, void (*run)(void*, Int, Int),
         void* context) {
  if (to <= from) return;
  threadCount = LimitedThreadCount(threadCount);
  if (threadCount <= 0) {
    RunInArena(from, to, granularity, dynamic, run, context);
    return;
  }
  tbb::task_arena arena(static_cast<int>(std::min<Int>(threadCount, 1 << 16)));
  arena.execute([&] { RunInArena(from, to, granularity, dynamic, run, context); });
}

}  // namespace maxon::parallelfor_detail
