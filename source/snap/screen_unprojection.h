// Turning a picked screen position and depth back into a world position.
#pragma once

#include <optional>

#include "c4d.h"

// The view's pixel frame as one snap reads it. Width, height and valid are set only when the frame
// has an extent in both directions.
struct SnapFrame {
  Int32 left = 0, top = 0, right = 0, bottom = 0;
  Int32 width = 0, height = 0;
  Bool valid = false;
};

SnapFrame ReadSnapFrame(const BaseView& view);

// The world position of the screen point (x, y) at the picked depth z (0 near, 1 far): normalised
// device coordinates, the inverse pick matrix (camera space to clip space inverted), then the view's
// camera matrix. None when the frame is not valid or the position has no place in front of the camera
// (the unprojected w is 0).
std::optional<Vector> UnprojectScreenPoint(const SnapFrame& frame, const BaseView& view, const Matrix4d& pick,
                                           Float x, Float y, Float z);
