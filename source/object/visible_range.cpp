/*
 * Turns the object's two range fractions into a clamped, ordered span of point indices.
 */
#include "object/visible_range.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "object/object_parameters.h"

namespace {

Int32 IndexAt(Int32 n, Float fraction) {
  const Float index = std::floor(static_cast<Float>(n) * fraction);
  if (!(index > 0.0)) return 0;  // NaN included
  // The index stays within n. With n = 10, 1.5 gives 15, which becomes 10.
  return index >= n ? n : static_cast<Int32>(index);
}

}  // namespace

Int32 GetIndexRange(const BaseContainer& data, Int32 n, Int32* start, Int32* end) {
  // A negative count is treated as 0, which gives an empty span.
  n = std::max(n, 0);
  Int32 lo = IndexAt(n, data.GetFloat(objparam::kRangeLow));
  Int32 hi = IndexAt(n, data.GetFloat(objparam::kRangeHigh));
  // Fractions may come in either order. With n = 10, low 0.8 and high 0.2 give 8 and 2, which are
  // swapped to the span 2..8, and the answer is 6.
  if (lo > hi) std::swap(lo, hi);
  if (start) *start = lo;
  if (end) *end = hi;
  return hi - lo;
}
