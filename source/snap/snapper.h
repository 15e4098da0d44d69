// The snap mode that snaps to the visible points of point-cloud objects.
#pragma once

#include "c4d.h"

inline constexpr Int32 kSnapperId = 1039917;

class Snapper : public SnapData {
 public:
  static SnapData* Alloc();
};
