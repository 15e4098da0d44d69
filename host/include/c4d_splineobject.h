// Spline geometry records.
#pragma once

#include "c4d_types.h"

// One segment of a spline: its number of points and whether it is closed.
struct Segment {
  Int32 cnt = 0;
  Bool closed = false;
};
