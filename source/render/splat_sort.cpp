#include "render/splat_sort.h"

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

}  // namespace

void MyGeSortAndSearch::Sort(void* array, Int count, Int width) {
  if (count < 2 || width <= 0) return;
  Char* const base = static_cast<Char*>(array);
  // Positions are counted from 1.
  const auto at = [base, width](Int position) { return base + (position - 1) * width; };
  Int l = count / 2 + 1;
  Int r = count;
  for (;;) {
    if (l > 1) {
      --l;
    } else {
      SwapElements(at(1), at(r), width);
      if (--r == 1) return;
    }
    Int i = l;
    Int j = 2 * l;
    while (j <= r) {
      if (j < r && Compare(at(j), at(j + 1)) < 0) ++j;
      if (Compare(at(i), at(j)) >= 0) break;
      SwapElements(at(i), at(j), width);
      i = j;
      j = 2 * j;
    }
  }
}

Int32 SortList::Compare(const void* a, const void* b) {
  UInt32 first, second;
  std::memcpy(&first, a, sizeof first);
  std::memcpy(&second, b, sizeof second);
  const Float64 da = splats_[first].depth;
  const Float64 db = splats_[second].depth;
  if (da < db) return -1;
  if (da > db) return 1;
  return 0;
}
