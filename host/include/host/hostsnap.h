// The host's snapping as the application drives it: a session holds one instance of every registered
// snap mode and asks them, by priority, to snap a query point in a view.
#pragma once

#include <vector>

#include "c4d.h"

namespace hostsnap {

struct SnapOutcome {
  Bool snapped = false;
  SnapResult result;  // valid when snapped
};

class SnapSession {
 public:
  // Allocates and initialises every registered snap mode (highest priority first).
  SnapSession();
  ~SnapSession();
  SnapSession(const SnapSession&) = delete;
  SnapSession& operator=(const SnapSession&) = delete;

  // Runs a snapping session for the world-space point p in the view: each mode in turn gets
  // InitSnap, Snap and FreeSnap until one snaps.
  SnapOutcome Snap(BaseDocument* doc, BaseDraw* view, const Vector& p);
  // Redraws the view and lets every mode draw its indicator on top; false when the view cannot draw.
  Bool Draw(BaseDocument* doc, BaseDraw* view);
  Int32 GetModeCount() const { return static_cast<Int32>(modes_.size()); }

 private:
  struct Mode {
    Int32 id = 0;
    SnapData* data = nullptr;
  };
  std::vector<Mode> modes_;
};

// The world point under the pixel (x, y) of the view that a query of the host's snapping starts
// from: on the plane through the world origin facing the camera (at the near clip when the origin
// lies behind it).
Vector QueryPointAt(const BaseDraw* view, Float x, Float y);

}  // namespace hostsnap
