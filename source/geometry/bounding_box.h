// An axis-aligned box that grows point by point; empty until the first point.
#pragma once

#include <algorithm>

#include "c4d.h"

struct BoundingBox {
  Vector min{kMaxFloat, kMaxFloat, kMaxFloat};
  Vector max{-kMaxFloat, -kMaxFloat, -kMaxFloat};
  Bool valid = false;

  void Reset() { *this = BoundingBox{}; }

  void Grow(const Vector& point) {
    if (!valid) {
      min = point;
      max = point;
      valid = true;
      return;
    }
    for (int axis = 0; axis < 3; ++axis) {
      min[axis] = std::min(min[axis], point[axis]);
      max[axis] = std::max(max[axis], point[axis]);
    }
  }

  // Grows the box to hold another box (nothing when that one holds no point).
  void Grow(const BoundingBox& other) {
    if (!other.valid) return;
    Grow(other.min);
    Grow(other.max);
  }

  Vector GetCentre() const { return (min + max) * 0.5; }
  Vector GetHalfSize() const { return (max - min) * 0.5; }
};
