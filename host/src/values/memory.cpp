#include <atomic>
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

}  // namespace

namespace hostmem {

void* Allocate(Int bytes, Bool clear) {
  if (bytes < 0 || ShouldFail()) return nullptr;
  const size_t size = bytes == 0 ? 1 : static_cast<size_t>(bytes);
  void* block = clear ? std::calloc(1, size) : std::malloc(size);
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
