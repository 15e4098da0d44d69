/*
 * Draws a circle at a world point's screen position unless that position cannot be drawn at.
 */
#include "viewport/handle_marker.h"

#include <cmath>

namespace {

constexpr Float kFarOutside = 1e6;

}  // namespace

Bool IsDrawableScreenPosition(const Vector& screen) {
  // A NaN fails both comparisons, so it is rejected as well.
  return std::abs(screen.x) < kFarOutside && std::abs(screen.y) < kFarOutside;
}

Vector DrawHandleMarker(BaseDraw& view, const Vector& point, const Vector& colour, Float radius) {
  view.SetPen(colour, 0);
  const Vector screen = view.WS(point);
  if (IsDrawableScreenPosition(screen)) {
    view.DrawCircle2D(static_cast<Int32>(std::floor(screen.x)), static_cast<Int32>(std::floor(screen.y)),
                      radius);
  }
  return screen;
}
