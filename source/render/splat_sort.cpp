#include "render/splat_sort.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "render/growing_block.h"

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

// The keys of lists up to this long are sorted on the stack (8 KiB); longer ones in a buffer of the
// thread that grows to the longest list it has met.
constexpr Int kKeysOnStack = 512;

// Moves the element x, which stands at position l, down the heap keys[l..r] (positions counted from 1)
// exactly as the heap sort's sifting does, with half its comparisons: the path of the larger children
// does not depend on x, so it is followed to its end first, its elements moving up, and x then climbs
// back to where the sifting would have stopped, the first element on the path that x is not below.
// Equal only to the sifting for depths without a NaN: the climb relies on the path's depths never
// rising, which holds only where every two depths compare.
void SiftDown(DepthKey* keys, Int l, Int r, const DepthKey x) {
  DepthKey* const at = keys - 1;  // at[1] is the first key
  Int hole = l;
  Int child = 2 * l;
  for (; child < r; child = 2 * hole) {
    // The right child when the left one lies in front of it, without a branch.
    child += at[child].depth < at[child + 1].depth ? 1 : 0;
    at[hole] = at[child];
    hole = child;
  }
  if (child == r) {
    at[hole] = at[child];
    hole = child;
  }
  // at[hole / 2] now holds the element that stood at hole before.
  while (hole > l && !(x.depth < at[hole / 2].depth)) {
    at[hole] = at[hole / 2];
    hole /= 2;
  }
  at[hole] = x;
}

// The heap sort of MyGeSortAndSearch::Sort on the keys, leaving equal depths where it leaves them.
void HeapSortKeys(DepthKey* keys, Int count) {
  if (count < 2) return;
  DepthKey* const at = keys - 1;
  for (Int l = count / 2; l >= 1; --l)
    SiftDown(keys, l, count, at[l]);
  for (Int r = count; r > 1;) {
    const DepthKey x = at[r];
    at[r] = at[1];
    if (--r == 1) {
      at[1] = x;
      return;
    }
    SiftDown(keys, 1, r, x);
  }
}

// Sorts by the heap sort of MyGeSortAndSearch::Sort, comparing the splats' depths where they are.
void SortInPlace(UInt32* list, Int count, const SplatRecord* splats) {
  SortList order(splats);
  order.Sort(list, count, sizeof(UInt32));
}

// Lists up to this long are sorted by inserting one key after the other: most pixels' lists are.
constexpr Int kInsertionSortLength = 32;

// Sorts the keys ascending by depth, in any order among equal depths; answers false when two keys of
// different splats have the same depth.
Bool SortKeysWithoutTies(DepthKey* keys, Int count) {
  if (count <= kInsertionSortLength) {
    for (Int i = 1; i < count; ++i) {
      const DepthKey x = keys[i];
      Int j = i;
      for (; j > 0 && x.depth < keys[j - 1].depth; --j)
        keys[j] = keys[j - 1];
      keys[j] = x;
      // Equal depths end up side by side, each beside the one it came to rest after: a tie shows at
      // once.
      if (j > 0 && x.depth == keys[j - 1].depth && x.index != keys[j - 1].index) return false;
    }
    return true;
  }
  std::sort(keys, keys + count, [](const DepthKey& a, const DepthKey& b) { return a.depth < b.depth; });
  for (Int i = 1; i < count; ++i)
    if (keys[i - 1].depth == keys[i].depth && keys[i - 1].index != keys[i].index) return false;
  return true;
}

// The keys of one list: on the stack up to kKeysOnStack, else in the thread's buffer for long lists.
class KeyBuffer {
 public:
  KeyBuffer(const KeyBuffer&) = delete;
  KeyBuffer& operator=(const KeyBuffer&) = delete;
  explicit KeyBuffer(Int count) {
    thread_local ThreadRoom<DepthKey> longLists;
    keys_ = count <= kKeysOnStack ? onStack_.data() : longLists.Get(count);
  }
  // Takes the list's indices with their depths; false when there is no memory for them or a depth
  // compares with nothing (NaN).
  Bool Take(const UInt32* list, Int count, const SplatRecord* splats) {
    if (!keys_) return false;
    Bool comparable = true;
    for (Int i = 0; i < count; ++i) {
      keys_[i] = {splats[list[i]].depth, list[i]};
      comparable &= !std::isnan(keys_[i].depth);
    }
    return comparable;
  }
  DepthKey* Get() { return keys_; }
  // Writes the keys' indices back into the list.
  void Give(UInt32* list, Int count) const {
    for (Int i = 0; i < count; ++i)
      list[i] = keys_[i].index;
  }

 private:
  std::array<DepthKey, kKeysOnStack> onStack_;  // not cleared: Take writes what is read
  DepthKey* keys_ = nullptr;
};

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

Bool SortByDistinctDepths(UInt32* list, Int count, const SplatRecord* splats) {
  if (count < 2) return true;
  KeyBuffer keys(count);
  // Without two equal depths there is only one ascending order, which the heap sort leaves as well.
  if (!keys.Take(list, count, splats) || !SortKeysWithoutTies(keys.Get(), count)) return false;
  keys.Give(list, count);
  return true;
}

void HeapSortByDepth(UInt32* list, Int count, const SplatRecord* splats) {
  if (count < 2) return;
  KeyBuffer keys(count);
  if (!keys.Take(list, count, splats)) {
    SortInPlace(list, count, splats);
    return;
  }
  // The same heap sort on the same comparisons moves the keys exactly as it would move the indices.
  HeapSortKeys(keys.Get(), count);
  keys.Give(list, count);
}

void SortByDepth(UInt32* list, Int count, const SplatRecord* splats) {
  // Equal depths keep the heap sort's order, which depends on the whole list as it stood: the list
  // is untouched until its order is known.
  if (!SortByDistinctDepths(list, count, splats)) HeapSortByDepth(list, count, splats);
}
