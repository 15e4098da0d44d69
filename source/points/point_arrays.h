// The positions, colours and per-point weights of one use of a cloud's points (an export, a render's
// splats), freed together.
#pragma once

#include "c4d.h"
#include "points/vector_helpers.h"

struct PointArrays {
  VectorBuffer positions;
  ColorBuffer colours;
  FloatBuffer sizes;

  PointArrays() = default;
  PointArrays(const PointArrays&) = delete;
  PointArrays& operator=(const PointArrays&) = delete;
  ~PointArrays() {
    FreeVectorBuffer(positions);
    FreeColorBuffer(colours);
    FreeFloatBuffer(sizes);
  }
};

// Asks the point-cloud object for every step-th shown point: colours first, then positions (which
// renews the object's box). False when either request hands out no points.
Bool RequestCloudPoints(BaseObject& cloud, Int32 step, PointArrays& arrays);

// Sets the size of every point whose class the view hides to 0 (the sizes cover the points of the
// arrays' request, point for point).
void HideClassesTheViewHides(BaseObject& cloud, PointArrays& arrays);
