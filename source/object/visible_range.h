// Which points of a cloud are visible and handed out: parameters 9999 and 1000 as fractions of the
// global point index.
#pragma once

#include "c4d.h"

// start = the smaller and end = the larger of floor(n * 9999) and floor(n * 1000), each kept within
// [0, n] (fractions outside [0, 1] or not finite cannot ask for points that do not exist); answers
// end - start.
Int32 GetIndexRange(const BaseContainer& data, Int32 n, Int32* start, Int32* end);
