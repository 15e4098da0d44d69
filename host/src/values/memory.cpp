#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "c4d_memory.h"
#include "host/hostctl.h"

namespace {

std::atomic<Int64> g_skipBeforeFailure{-1};  // -1: no failure planned
std::atomic<Int64> g_failuresLeft{0};
std::atomic<Int64> g_liveBlocks{0};

// Decides whether this allocation is one a test asked to fail.
Bool ShouldFail() {
  if (g_failuresLeft.load() <= 0) return false;
  if (g_skipBeforeFailure.fetch_sub(1) > 0) return false;
  return g_failuresLeft.fetch_sub(1) > 0;
}

// Large blocks (point arrays, vertex arrays) are backed by huge pages where the system allows it:
// their first touch then costs a fault per 2 MiB instead of per 4 KiB.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kHugePageAdviceFrom = 2 * kHugePage;

void AdviseHugePages(void* block, size_t size) {
  if (!block || size < kHugePageAdviceFrom) return;
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace

namespace hostmem {

void* Allocate(Int bytes, Bool clear) {
  if (bytes < 0 || ShouldFail()) return nullptr;
  const size_t size = bytes == 0 ? 1 : static_cast<size_t>(bytes);
  void* block = clear ? std::calloc(1, size) : std::malloc(size);
  if (block) ++g_liveBlocks;
  AdviseHugePages(block, size);
  return block;
}

void* Reallocate(void* block, Int bytes) {
  if (!block) return Allocate(bytes, false);
  if (bytes < 0 || ShouldFail()) return nullptr;
  const size_t size = bytes == 0 ? 1 : static_cast<size_t>(bytes);
  void* grown = std::realloc(block, size);
  AdviseHugePages(grown, size);
  return grown;
}

void Release(void* block) {
  if (!block) return;
  --g_liveBlocks;
  std::free(block);
}

}  // namespace hostmem

namespace hostctl {

void FailAllocations(Int64 skip, Int64 count) {
  g_skipBeforeFailure = skip;
  g_failuresLeft = count;
}

void ClearAllocationFailures() {
  g_failuresLeft = 0;
  g_skipBeforeFailure = -1;
}

Int64 LiveAllocationCount() {
  return g_liveBlocks.load();
}

}  // namespace hostctl
