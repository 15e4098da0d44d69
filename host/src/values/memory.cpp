#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "c4d_memory.h"
#include "host/hostctl.h"

namespace {

// What every allocation reads: whether a test planned failures, and the largest block allowed. The
// counters that allocations write live on other cache lines, so that threads allocating side by side do
// not take this one from each other.
struct alignas(64) AllocationLimits {
  std::atomic<Bool> failuresPlanned{false};
  std::atomic<Int64> largestBlock{-1};  // -1: no limit
};
AllocationLimits g_limits;
alignas(64) std::atomic<Int64> g_skipBeforeFailure{-1};  // -1: no failure planned
std::atomic<Int64> g_failuresLeft{0};

// Decides whether this allocation is one a test asked to fail.
Bool ShouldFail() {
  if (!g_limits.failuresPlanned.load(std::memory_order_relaxed)) return false;
  if (g_failuresLeft.load() <= 0) return false;
  if (g_skipBeforeFailure.fetch_sub(1) > 0) return false;
  return g_failuresLeft.fetch_sub(1) > 0;
}

// Whether the block is above the largest one allowed.
Bool AboveLargest(Int64 bytes) {
  const Int64 largest = g_limits.largestBlock.load(std::memory_order_relaxed);
  return largest >= 0 && bytes > largest;
}

// The live blocks, counted in stripes of their own cache line: each thread counts on its stripe (a block
// freed on another thread than the one that made it counts down there), and the count is their sum.
constexpr size_t kCountStripes = 64;
struct alignas(64) CountStripe {
  std::atomic<Int64> live{0};
};
CountStripe g_liveBlocks[kCountStripes];
std::atomic<size_t> g_nextStripe{0};

CountStripe& ThisThreadsStripe() {
  thread_local const size_t stripe = g_nextStripe.fetch_add(1, std::memory_order_relaxed) % kCountStripes;
  return g_liveBlocks[stripe];
}

Int64 LiveBlocks() {
  Int64 live = 0;
  for (const CountStripe& stripe : g_liveBlocks)
    live += stripe.live.load();
  return live;
}

// Large blocks (point arrays) are mapped on their own: backed by huge pages where the system offers
// them, so that filling them does not fault page by page, and grown by remapping instead of copying.
// The sanitizer builds keep every block on the heap, where the sanitizers watch it.
#if defined(__SANITIZE_ADDRESS__)
constexpr Bool kMapLargeBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr Bool kMapLargeBlocks = false;
#else
constexpr Bool kMapLargeBlocks = true;
#endif
#else
constexpr Bool kMapLargeBlocks = true;
#endif

constexpr size_t kHugePage = size_t(2) << 20;
// From half a huge page up a block is mapped on its own.
constexpr size_t kLargeBlock = kHugePage / 2;

std::mutex g_mappedMutex;
std::map<void*, size_t> g_mapped;  // mapped blocks and their mapped lengths

size_t RoundUp(size_t size, size_t unit) {
  return (size + unit - 1) / unit * unit;
}

// Whole pages, and a whole last huge page where the block would leave at most half of it and at most
// a sixteenth of its own size unused: what the system pays for a fresh page is mostly per page, not
// per byte (on a virtual machine, a small page costs about a twentieth of a huge one), so a tail of
// hundreds of small pages costs far more time than that bit of memory.
size_t MappedLength(size_t size) {
  const size_t length = RoundUp(size, static_cast<size_t>(sysconf(_SC_PAGESIZE)));
  const size_t whole = RoundUp(length, kHugePage);
  const size_t unused = whole - length;
  return unused <= kHugePage / 2 && unused <= length / 16 ? whole : length;
}

// The whole mapping gets the advice (the kernel uses huge pages where they fit), so that it stays one
// mapping that can be remapped as a whole.
void AdviseHugePages(void* block, size_t length) {
  madvise(block, length, MADV_HUGEPAGE);
}

// A fresh, zeroed mapping that starts on a huge page, so that huge pages can back it from its first
// byte: the system places a mapping on any page.
void* MapAligned(size_t length) {
  const size_t slack = kHugePage - static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* mapped = mmap(nullptr, length + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = RoundUp(start, kHugePage);
  const size_t head = aligned - start;
  if (head > 0) munmap(mapped, head);
  if (slack > head) munmap(reinterpret_cast<char*>(aligned) + length, slack - head);
  void* block = reinterpret_cast<void*>(aligned);
  AdviseHugePages(block, length);
  return block;
}

void* MapBlock(size_t size) {
  const size_t length = MappedLength(size);
  void* block = MapAligned(length);
  if (!block) return nullptr;
  const std::scoped_lock lock(g_mappedMutex);
  g_mapped[block] = length;
  return block;
}

// The mapped length of a mapped block, or 0 for a block on the heap. Every mapped block starts on a huge
// page, so that a block that does not is known to be on the heap without the lock.
size_t FindMapped(void* block) {
  if (!kMapLargeBlocks || reinterpret_cast<std::uintptr_t>(block) % kHugePage != 0) return 0;
  const std::scoped_lock lock(g_mappedMutex);
  const auto it = g_mapped.find(block);
  return it == g_mapped.end() ? 0 : it->second;
}

// Gives the pages beyond the first length bytes back to the system; the mapping keeps its addresses,
// so that growing it again later needs no move (a move splits its huge pages).
void ReleasePagesBeyond(void* block, size_t length, size_t mappedLength) {
  if (length < mappedLength)
    madvise(static_cast<char*>(block) + length, mappedLength - length, MADV_DONTNEED);
}

// Cuts a mapping in place, or moves its pages (without copying them) into a larger mapping that starts
// on a huge page; nullptr, with the mapping as it was, when the memory is out.
void* ResizeMapping(void* block, size_t oldLength, size_t length) {
  if (length <= oldLength) return mremap(block, oldLength, length, 0) == MAP_FAILED ? nullptr : block;
  void* target = MapAligned(length);
  if (!target) return nullptr;
  if (mremap(block, oldLength, length, MREMAP_MAYMOVE | MREMAP_FIXED, target) == MAP_FAILED) {
    munmap(target, length);
    return nullptr;
  }
  AdviseHugePages(target, length);
  return target;
}

// A mapped block shrinks in place; to less than half its mapping the mapping itself is cut.
void* RemapBlock(void* block, size_t oldLength, size_t size) {
  const size_t length = MappedLength(size);
  if (length <= oldLength && length >= oldLength / 2) {
    ReleasePagesBeyond(block, length, oldLength);
    return block;
  }
  void* resized = ResizeMapping(block, oldLength, length);
  if (!resized) return nullptr;
  const std::scoped_lock lock(g_mappedMutex);
  g_mapped.erase(block);
  g_mapped[resized] = length;
  return resized;
}

// Freed mappings are kept for a while and handed out again, as the host's memory manager does: a
// block of points freed by one step is filled by the next without the system clearing its pages anew.
constexpr size_t kKeptMappings = 8;
constexpr size_t kKeptBytes = size_t(2) << 30;
std::vector<std::pair<void*, size_t>> g_kept;  // guarded by g_mappedMutex
size_t g_keptBytes = 0;

// The kept mapping that fits the length best: the smallest one of the length to twice the length, else
// the largest one of at least half the length. Answers the index in g_kept, or g_kept.size() when none
// fits.
size_t BestKeptMapping(size_t length) {
  const auto fitsBetter = [length](size_t candidate, size_t chosen) {
    if ((candidate >= length) != (chosen >= length)) return candidate >= length;
    return candidate >= length ? candidate < chosen : candidate > chosen;
  };
  size_t best = g_kept.size();
  for (size_t i = 0; i < g_kept.size(); ++i) {
    const size_t kept = g_kept[i].second;
    if (kept < length / 2 || kept > 2 * length) continue;
    if (best == g_kept.size() || fitsBetter(kept, g_kept[best].second)) best = i;
  }
  return best;
}

// A kept mapping for the length (a block that was cut to its points after an estimate is taken for the
// next estimate of about its size): a larger one gives back its pages beyond the length, a smaller one
// grows; nullptr when none fits.
void* TakeKeptMapping(size_t length) {
  std::pair<void*, size_t> kept{nullptr, 0};
  {
    const std::scoped_lock lock(g_mappedMutex);
    const size_t best = BestKeptMapping(length);
    if (best == g_kept.size()) return nullptr;
    kept = g_kept[best];
    g_keptBytes -= kept.second;
    g_kept.erase(g_kept.begin() + static_cast<std::ptrdiff_t>(best));
  }
  if (kept.second >= length) {
    ReleasePagesBeyond(kept.first, length, kept.second);
  } else {
    void* grown = ResizeMapping(kept.first, kept.second, length);
    if (!grown) {
      munmap(kept.first, kept.second);
      return nullptr;
    }
    kept = {grown, length};
  }
  const std::scoped_lock lock(g_mappedMutex);
  g_mapped[kept.first] = kept.second;
  return kept.first;
}

// Keeps a freed mapping for reuse (unless maxMappings is 0), letting go of the oldest ones beyond
// the limits.
void KeepMapping(void* block, size_t length, size_t maxMappings = kKeptMappings) {
  std::vector<std::pair<void*, size_t>> released;
  {
    const std::scoped_lock lock(g_mappedMutex);
    if (block) {
      g_kept.emplace_back(block, length);
      g_keptBytes += length;
    }
    while (!g_kept.empty() && (g_kept.size() > maxMappings || g_keptBytes > kKeptBytes)) {
      released.push_back(g_kept.front());
      g_keptBytes -= g_kept.front().second;
      g_kept.erase(g_kept.begin());
    }
  }
  for (const auto& [mapping, bytes] : released)
    munmap(mapping, bytes);
}

void* AllocateBlock(size_t size, Bool clear) {
  if (kMapLargeBlocks && size >= kLargeBlock) {
    // Kept mappings hold old contents; a cleared block comes fresh from the system.
    if (!clear)
      if (void* kept = TakeKeptMapping(MappedLength(size))) return kept;
    return MapBlock(size);
  }
  return clear ? std::calloc(1, size) : std::malloc(size);
}

void* ReallocateBlock(void* block, size_t size) {
  if (const size_t length = FindMapped(block)) return RemapBlock(block, length, size);
  if (!kMapLargeBlocks || size < kLargeBlock) return std::realloc(block, size);
  // A heap block that grows large moves into a mapping of its own.
  void* mapped = MapBlock(size);
  if (!mapped) return nullptr;
  std::memcpy(mapped, block, std::min(size, malloc_usable_size(block)));
  std::free(block);
  return mapped;
}

void ReleaseBlock(void* block) {
  if (const size_t length = FindMapped(block)) {
    {
      const std::scoped_lock lock(g_mappedMutex);
      g_mapped.erase(block);
    }
    KeepMapping(block, length);
    return;
  }
  std::free(block);
}

}  // namespace

namespace hostmem {

void* Allocate(Int bytes, Bool clear) {
  if (bytes < 0 || ShouldFail() || AboveLargest(bytes)) return nullptr;
  const size_t size = bytes == 0 ? 1 : static_cast<size_t>(bytes);
  void* block = AllocateBlock(size, clear);
  if (block) ThisThreadsStripe().live.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void* Reallocate(void* block, Int bytes) {
  if (!block) return Allocate(bytes, false);
  if (bytes < 0 || ShouldFail() || AboveLargest(bytes)) return nullptr;
  return ReallocateBlock(block, bytes == 0 ? 1 : static_cast<size_t>(bytes));
}

void Release(void* block) {
  if (!block) return;
  ThisThreadsStripe().live.fetch_sub(1, std::memory_order_relaxed);
  ReleaseBlock(block);
}

}  // namespace hostmem

namespace hostctl {

void FailAllocations(Int64 skip, Int64 count) {
  g_skipBeforeFailure = skip;
  g_failuresLeft = count;
  g_limits.failuresPlanned = count > 0;
}

void FailAllocationsAbove(Int64 bytes) {
  g_limits.largestBlock = bytes;
}

void ClearAllocationFailures() {
  g_limits.failuresPlanned = false;
  g_failuresLeft = 0;
  g_skipBeforeFailure = -1;
  g_limits.largestBlock = -1;
}

Int64 LiveAllocationCount() {
  return LiveBlocks();
}

void ReleaseKeptMemory() {
  KeepMapping(nullptr, 0, 0);
  malloc_trim(0);
}

Int64 LargeBlockAlignment() {
  return kMapLargeBlocks ? static_cast<Int64>(kHugePage) : 1;
}

}  // namespace hostctl
