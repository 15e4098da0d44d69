/*
 * Snap turns the cursor into a pixel, picks the objects there, takes the nearest point cloud and
 * unprojects its depth; Draw later uses the pixel and position Snap stored, so Snap must run
 * first.
 */
#include "snap/snapper.h"

#include <cmath>
#include <memory>

#include "module/registration.h"
#include "snap/screen_unprojection.h"
#include "snap/snap_candidates.h"

namespace {

constexpr Int32 kPickRadius = 3;
constexpr VIEWPORT_PICK_FLAGS kPickFlags = VIEWPORT_PICK_FLAGS::ALLOW_OGL |
                                           VIEWPORT_PICK_FLAGS::DONT_STOP_THREADS |
                                           VIEWPORT_PICK_FLAGS::OGL_ONLY_VISIBLE;
constexpr Float kIndicatorRadius = 15.0;
constexpr Float kIndicatorLineLength = 1000.0;

struct ObjectListDeleter {
  void operator()(C4DObjectList* list) const { C4DObjectList::Free(list); }
};

// A screen coordinate as a whole pixel, cut toward zero; -1 for what no pixel can hold.
Int32 TruncatedPixel(Float v) {
  // NaN, infinities and values outside Int32 give -1; otherwise 12.7 gives 12 and -0.5 gives 0.
  if (!std::isfinite(v) || v <= -2147483648.0 || v >= 2147483647.0) return -1;
  return static_cast<Int32>(v);
}

}  // namespace

SnapData* Snapper::Alloc() {
  return NewObjClear<Snapper>();
}

Bool Snapper::Init() {
  view_ = nullptr;
  screenX_ = -1;
  screenY_ = -1;
  lastSnapPosition_ = Vector();
  return true;
}

Bool Snapper::Snap(const Vector& p, const SnapStruct& ss, SnapResult& result) {
  view_ = ss.bd;
  if (!view_ || !ss.doc) return false;
  const Vector s = view_->WS(p);
  // The pixel is stored before the later checks can fail, so Draw circles the cursor even when no
  // snap is found.
  screenX_ = TruncatedPixel(s.x);
  screenY_ = TruncatedPixel(s.y);
  // The deleter frees the pick list on every return.
  const std::unique_ptr<C4DObjectList, ObjectListDeleter> list(C4DObjectList::Alloc());
  if (!list) return false;
  // A view without an extent has no screen to unproject from.
  const SnapFrame frame = ReadSnapFrame(*view_);
  if (!frame.valid) return false;
  Matrix4d pick;
  if (!ViewportSelect::PickObject(view_, ss.doc, screenX_, screenY_, kPickRadius, kPickFlags, nullptr,
                                  list.get(), &pick))
    return false;
  const SnapCandidate nearest = NearestPickedCloud(*list);
  if (!nearest.object) return false;
  // The unrounded screen position is unprojected, not the truncated pixel the pick used.
  const std::optional<Vector> snapped = UnprojectScreenPoint(frame, *view_, pick, s.x, s.y, nearest.depth);
  if (!snapped) return false;
  lastSnapPosition_ = *snapped;
  // A pure translation: the snap gives a position only.
  result.mat = MatrixMove(lastSnapPosition_);
  result.target = nearest.object;
  return true;
}

Bool Snapper::Draw(const SnapStruct& /*ss*/, BaseDocument* /*doc*/, BaseDraw* bd, BaseDrawHelp* /*bh*/,
                   BaseThread* /*bt*/) {
  if (!bd) return true;
  // Screen space: the circle's matrix scales unit axes to a 15-pixel radius around the stored
  // pixel.
  bd->SetMatrix_Screen();
  bd->SetPen(Vector(1.0, 1.0, 1.0));
  bd->DrawCircle(Matrix(Vector(screenX_, screenY_, 0.0), Vector(kIndicatorRadius, 0.0, 0.0),
                        Vector(0.0, kIndicatorRadius, 0.0), Vector(0.0, 0.0, 1.0)));
  // The lines mark the snapped position in the world.
  bd->SetMatrix_Matrix(nullptr, Matrix());
  // Lines from the last successful snap, or from the origin after Init, reach 1000 units along
  // each world axis.
  for (const Vector& axis : {Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)})
    bd->DrawLine(lastSnapPosition_, lastSnapPosition_ + axis * kIndicatorLineLength, 0);
  return true;
}

Bool RegisterSparvoSnap() {
  constexpr Int32 kInfo = 0x2000000;
  constexpr Int32 kPriority = 5000;
  constexpr Int32 kNoParentMode = -1;
  return RegisterSnapPlugin(kSnapperId, "Sparvo SNAP", "Sparvo SNAP", kInfo, Snapper::Alloc,
                            AutoBitmap("Sparvo.tif", 1.0), kPriority, kNoParentMode);
}
