/*
 * Handles of the point-cloud object and the picking of clip-frame points. The single handle edits
 * the falloff centre. While a clip-frame parameter is active, or Shift is held, each handle
 * detection picks under the mouse and unprojects the picked depth to world space through the
 * pick's projection. The result is then written into that parameter in object space.
 * activeHandle_, hitValid_, hitObjectSpace_ and pickProjection_ carry the pick's state between
 * DetectHandle and PickClipFramePoint.
 */
#include "object/clip_frame_handles.h"

#include "object/object_parameters.h"
#include "object/sparvo_object.h"
#include "snap/screen_unprojection.h"

namespace {

// Only the topmost object is picked, so the depth read back is that of the nearest surface.
constexpr VIEWPORT_PICK_FLAGS kPickFlags =
    VIEWPORT_PICK_FLAGS::ALLOW_OGL | VIEWPORT_PICK_FLAGS::OGL_ONLY_TOPMOST;
constexpr Int32 kPickRadius = 1;

// The determinant of the 3x3 minor of m without the row and the column.
Float64 Minor(const Matrix4d& m, int row, int column) {
  // The three indices left after dropping row and column; for example, row 1 leaves rows {0, 2,
  // 3}.
  int rows[3], columns[3];
  for (int i = 0, r = 0, c = 0; i < 4; ++i) {
    if (i != row) rows[r++] = i;
    if (i != column) columns[c++] = i;
  }
  const auto at = [&](int r, int c) { return m(rows[r], columns[c]); };
  return at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
         at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
         at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
}

}  // namespace

Matrix4d InvertByCofactors(const Matrix4d& m) {
  Matrix4d cofactors;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      cofactors(row, column) = ((row + column) % 2 == 0 ? 1.0 : -1.0) * Minor(m, row, column);
  Float64 determinant = 0.0;
  // The determinant is the expansion along row 0 of m with its cofactors.
  for (int column = 0; column < 4; ++column)
    determinant += m(0, column) * cofactors(0, column);
  if (determinant == 0.0) return Matrix4d();
  Matrix4d inverse;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      inverse(row, column) = cofactors(column, row) / determinant;
  return inverse;
}

Bool HitTestHandle(const Matrix4d& pickProjection, const BaseView& view, Float x, Float y, Float z,
                   const Matrix& objectMatrix, Vector* hitObjectSpace) {
  if (z <= 0.0 || z >= 1.0) return false;
  const std::optional<Vector> world =
      UnprojectScreenPoint(ReadSnapFrame(view), view, pickProjection, x, y, z);
  if (!world) return false;
  // The inverse of the global matrix carries the world point into the object's own space.
  if (hitObjectSpace) *hitObjectSpace = ~objectMatrix * *world;
  return true;
}

Int32 SparvoObject::GetHandleCount(BaseObject* /*op*/) {
  // A single handle: the falloff centre.
  return 1;
}

void SparvoObject::GetHandle(BaseObject* op, Int32 index, HandleInfo& info) {
  if (!op) return;
  // Only index 0 gets a position, but every index is reported as freely movable.
  if (index == 0) info.position = op->GetDataInstance()->GetVector(objparam::kFalloffCentre);
  info.type = HANDLECONSTRAINTTYPE::FREE;
}

void SparvoObject::SetHandle(BaseObject* op, Int32 index, Vector p, const HandleInfo& /*info*/) {
  if (op && index == 0) op->GetDataInstance()->SetVector(objparam::kFalloffCentre, p);
}

Int32 SparvoObject::DetectHandle(BaseObject* op, BaseDraw* view, Int32 x, Int32 y, QUALIFIER qualifier) {
  // The pick runs first, and the base class's detection still gives the result.
  if (op && view && (activeHandle_ != 0 || HasFlag(qualifier, QUALIFIER::SHIFT)))
    PickClipFramePoint(*op, *view, x, y, qualifier);
  return ObjectData::DetectHandle(op, view, x, y, qualifier);
}

void SparvoObject::PickClipFramePoint(BaseObject& op, BaseDraw& view, Int32 x, Int32 y, QUALIFIER qualifier) {
  // Reset first, so a failed pick never leaves an earlier hit valid.
  hitValid_ = false;
  C4DObjectList* list = C4DObjectList::Alloc();
  if (!list) return;
  // PickObject fills pickProjection_, which HitTestHandle then uses to unproject the hit at depth
  // GetZ(0).
  if (ViewportSelect::PickObject(&view, op.GetDocument(), x, y, kPickRadius, kPickFlags, nullptr, list,
                                 &pickProjection_) &&
      list->GetCount() > 0) {
    hitValid_ = HitTestHandle(pickProjection_, view, static_cast<Float>(x), static_cast<Float>(y),
                              list->GetZ(0), op.GetMg(), &hitObjectSpace_);
  }
  // activeHandle_ holds the id of the clip-frame parameter being placed. A Shift-only pick, where
  // activeHandle_ is 0, computes the hit but writes nothing.
  if (hitValid_ && activeHandle_ != 0) {
    op.GetDataInstance()->SetVector(activeHandle_, hitObjectSpace_);
    FollowClipFrameChange(op, activeHandle_);
    // A detection with the MOUSEHIT qualifier ends the pick, so later detections without Shift
    // skip picking.
    if (HasFlag(qualifier, QUALIFIER::MOUSEHIT)) {
      activeHandle_ = 0;
      hitValid_ = false;
    }
  }
  C4DObjectList::Free(list);
}
