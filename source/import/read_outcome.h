// How reading one point file ended, so that the loader can tell the user of a file that gave fewer
// points than it holds, or none.
#pragma once

#include "c4d.h"

enum class ReadEnd {
  kWhole,          // the reader went through every point or line of the file
  kCannotOpen,     // missing, unreadable or not a regular file
  kNotAPointFile,  // not of the kind its suffix names
  kDamaged,        // a point could not be read
  kCutShort,       // the file ends before the points its header counts
  kPointLimit,     // the point limit stopped the read
  kOutOfMemory,
};

struct ReadOutcome {
  ReadEnd end = ReadEnd::kWhole;
  UInt64 total = 0;     // the points the file's header counts (0 where the file counts none)
  UInt64 failedAt = 0;  // the point (counted from 1) that could not be read
};
