// The job system's parallel loop on plain threads, for the ThreadSanitizer build: the sanitizer sees
// every worker start and join here, where it cannot see into an uninstrumented task scheduler.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "jobs/job_threads.h"
#include "maxon/parallelfor.h"

namespace maxon::parallelfor_detail {

namespace {

Int WorkerCount(Int threadCount, Int pieces) {
  threadCount = LimitedThreadCount(threadCount);
  const Int available = std::max<Int>(static_cast<Int>(std::thread::hardware_concurrency()), 1);
  return std::clamp<Int>(threadCount > 0 ? threadCount : available, 1, std::max<Int>(pieces, 1));
}

// Runs work(worker) on `workers` threads, the caller being the first of them, and joins them all.
template <typename Work>
void OnWorkers(Int workers, const Work& work) {
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(workers - 1));
  for (Int w = 1; w < workers; ++w)
    threads.emplace_back(work, w);
  work(0);
  for (std::thread& thread : threads)
    thread.join();
}

}  // namespace

void Run(Int from, Int to, Int threadCount, Int granularity, Bool dynamic, void (*run)(void*, Int, Int),
         void* context) {
  if (to <= from) return;
  const Int count = to - from;
  const Int grain = std::max<Int>(granularity, 1);
  if (dynamic) {
    std::atomic<Int> next{from};
    OnWorkers(WorkerCount(threadCount, (count + grain - 1) / grain), [&](Int) {
      for (Int begin = next.fetch_add(grain); begin < to; begin = next.fetch_add(grain))
        run(context, begin, std::min(begin + grain, to));
    });
    return;
  }
  const Int workers = WorkerCount(threadCount, (count + grain - 1) / grain);
  const Int part = std::max((count + workers - 1) / workers, grain);
  OnWorkers(workers, [&](Int worker) {
    const Int begin = from + worker * part;
    if (begin < to) run(context, begin, std::min(begin + part, to));
  });
}

}  // namespace maxon::parallelfor_detail
