/*
 * Keeps a process-wide cap that parallel loops apply to their thread counts.
 */
#include "jobs/job_threads.h"

#include <algorithm>
#include <atomic>

#include "host/hostctl.h"

namespace {
std::atomic<Int> g_threadLimit{0};  // 0: none
}  // namespace

namespace maxon::parallelfor_detail {

Int LimitedThreadCount(Int threadCount) {
  const Int limit = g_threadLimit.load(std::memory_order_relaxed);
  if (limit <= 0) return threadCount;
  // A count of zero or less asks for the whole limit; with limit 4, 8 gives 4 and 2 gives 2.
  return threadCount <= 0 ? limit : std::min(threadCount, limit);
}

}  // namespace maxon::parallelfor_detail

namespace hostctl {

void LimitJobThreads(Int threads) {
  g_threadLimit.store(std::max<Int>(threads, 0), std::memory_order_relaxed);
}

}  // namespace hostctl
