// Checks and conversions for numbers that come from files or users.
#pragma once

#include <cmath>
#include <limits>

#include "c4d.h"

// Whether a position is usable: every coordinate a finite number.
inline Bool IsFinite(const Vector& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The value in single precision; beyond the single range it becomes an infinity of its sign.
inline Float32 ToSingle(Float v) {
  constexpr Float kLargest = std::numeric_limits<Float32>::max();
  if (v > kLargest) return std::numeric_limits<Float32>::infinity();
  if (v < -kLargest) return -std::numeric_limits<Float32>::infinity();
  return static_cast<Float32>(v);
}
