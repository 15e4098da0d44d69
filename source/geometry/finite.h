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

// Limits a channel, weight or fraction to [0, 1]; a value that is no number becomes 0.
inline Float ClampUnit(Float v) {
  return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0;
}
