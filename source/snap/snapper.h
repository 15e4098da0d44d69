// The snap mode that snaps to the visible points of point-cloud objects: it picks the clouds under
// the cursor in the view's depth and snaps to the nearest picked point.
#pragma once

#include "c4d.h"

inline constexpr Int32 kSnapperId = 1039917;

class Snapper : public SnapData {
 public:
  static SnapData* Alloc();

  Bool Init() override;
  Bool Snap(const Vector& p, const SnapStruct& ss, SnapResult& result) override;
  Bool Draw(const SnapStruct& ss, BaseDocument* doc, BaseDraw* bd, BaseDrawHelp* bh, BaseThread* bt) override;

  Int32 GetScreenX() const { return screenX_; }
  Int32 GetScreenY() const { return screenY_; }
  const Vector& GetLastSnapPosition() const { return lastSnapPosition_; }

 private:
  BaseDraw* view_ = nullptr;  // the view of the last query
  Int32 screenX_ = -1;        // the last query's pixel
  Int32 screenY_ = -1;
  Vector lastSnapPosition_;  // world position of the last successful snap
};
