#include "viewport/handle_marker.h"

#include <cmath>

Vector DrawHandleMarker(BaseDraw& view, const Vector& point, const Vector& colour, Float radius) {
  view.SetPen(colour, 0);
  const Vector screen = view.WS(point);
  view.DrawCircle2D(static_cast<Int32>(std::floor(screen.x)), static_cast<Int32>(std::floor(screen.y)),
                    radius);
  return screen;
}
