#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "c4d_memory.h"
#include "host/hostctl.h"

namespace {

std::atomic<Int64> g_skipBeforeFailure{-1};  // -1: no failure planned
std::atomic<Int64> g_failuresLeft{0};
std::atomic<Int64> g_liveBlocks{0};

// Blocks from this size on (point arrays) are laid on huge pages where the system allows it: their
// first touch then costs a few page faults instead of one per 4 KiB.
constexpr size_t kHugePage = size_t{2} << 20;

void* AllocateLarge(size_t size, Bool clear) {
  const size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
  void* block = std::aligned_alloc(kHugePage, rounded);
  if (!block) return nullptr;
  ::madvise(block, rounded, MADV_HUGEPAGE);
  if (clear) std::memset(block, 0, size);
  return block;
}

// Decides whether this allocation is one a test asked to fail.
Bool ShouldFail() {
  if (g_failuresLeft.load() <= 0) return false;
  if (g_skipBeforeFailure.fetch_sub(1) > 0) return false;
  return g_failuresLeft.fetch_sub(1) > 0;
}

}  // namespace

namespace hostmem {

void* Allocate(Int bytes, Bool clear) {
  if (bytes < 0 || ShouldFail()) return nullptr;
  const size_t size = bytes == 0 ? 1 : static_cast<size_t>(bytes);
  void* block =
      size >= kHugePage ? AllocateLarge(size, clear) : (clear ? std::calloc(1, size) : std::malloc(size));
  if (block) ++g_liveBlocks;
  return block;
}

void* Reallocate(void* block, Int bytes) {
  if (!block) return Allocate(bytes, false);
  if (bytes < 0 || ShouldFail()) return nullptr;
  return std::realloc(block, bytes == 0 ? 1 : static_cast<size_t>(bytes));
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
