#include "render/splat_sort.h"

#include <array>
#include <cstring>
#include <utility>

namespace {

// Swaps two elements, four bytes at a time when the width allows it.
void SwapElements(Char* a, Char* b, Int width) {
  if (width % 4 == 0) {
    for (Int k = 0; k < width; k += 4) {
      UInt32 x, y;
      std::memcpy(&x, a + k, 4);
      std::memcpy(&y, b + k, 4);
      std::memcpy(a + k, &y, 4);
      std::memcpy(b + k, &x, 4);
    }
    return;
  }
  for (Int k = 0; k < width; ++k)
    std::swap(a[k], b[k]);
}

// The heap sort over positions 1..count: compare(i, j) answers negative, zero or positive as the
// element at i sorts before, with or after the one at j; swap(i, j) exchanges them.
template <typename CompareAt, typename SwapAt>
void HeapSort(Int count, const CompareAt& compare, const SwapAt& swap) {
  if (count < 2) return;
  Int l = count / 2 + 1;
  Int r = count;
  for (;;) {
    if (l > 1) {
      --l;
    } else {
      swap(1, r);
      if (--r == 1) return;
    }
    Int i = l;
    Int j = 2 * l;
    while (j <= r) {
      if (j < r && compare(j, j + 1) < 0) ++j;
      if (compare(i, j) >= 0) break;
      swap(i, j);
      i = j;
      j = 2 * j;
    }
  }
}

// Negative, zero or positive as depth a lies before, with or behind depth b.
Int32 CompareDepths(Float64 a, Float64 b) {
  if (a < b) return -1;
  if (a > b) return 1;
  return 0;
}

// A splat index with its depth, as SortByDepth sorts them.
struct DepthKey {
  Float64 depth;
  UInt32 index;
};

// The keys of lists up to this long are sorted on the stack (8 KiB).
constexpr Int kKeysOnStack = 512;

}  // namespace

void MyGeSortAndSearch::Sort(void* array, Int count, Int width) {
  if (width <= 0) return;
  Char* const base = static_cast<Char*>(array);
  // Positions are counted from 1.
  const auto at = [base, width](Int position) { return base + (position - 1) * width; };
  HeapSort(
      count, [&](Int i, Int j) { return Compare(at(i), at(j)); },
      [&](Int i, Int j) { SwapElements(at(i), at(j), width); });
}

Int32 SortList::Compare(const void* a, const void* b) {
  UInt32 first, second;
  std::memcpy(&first, a, sizeof first);
  std::memcpy(&second, b, sizeof second);
  return CompareDepths(splats_[first].depth, splats_[second].depth);
}

void SortByDepth(UInt32* list, Int count, const SplatRecord* splats) {
  if (count > kKeysOnStack) {
    // A list this long (rare) is sorted where it is, reading the depths from the splats.
    SortList order(splats);
    order.Sort(list, count, sizeof(UInt32));
    return;
  }
  std::array<DepthKey, kKeysOnStack> keys;  // not cleared: the first count are written below
  for (Int i = 0; i < count; ++i)
    keys[i] = {splats[list[i]].depth, list[i]};
  // The same heap sort on the same comparisons moves the keys exactly as it would move the indices.
  HeapSort(
      count, [&keys](Int i, Int j) { return CompareDepths(keys[i - 1].depth, keys[j - 1].depth); },
      [&keys](Int i, Int j) { std::swap(keys[i - 1], keys[j - 1]); });
  for (Int i = 0; i < count; ++i)
    list[i] = keys[i].index;
}
