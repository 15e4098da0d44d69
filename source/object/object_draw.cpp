// The point-cloud object's viewport drawing: its points in the object pass, with the clip frame's
// axes and handles and the marker of the last clip-frame pick around them.
#include <algorithm>
#include <cmath>

#include "object/document_units.h"
#include "object/object_parameters.h"
#include "object/sparvo_object.h"
#include "scanner/scan_preview.h"
#include "viewport/handle_marker.h"
#include "viewport/point_cloud_draw.h"

namespace {

// Output modes whose points the viewport draws.
Bool DrawsPoints(Int32 outputMode) {
  // Splats, point object, hair and multi-instance are drawn. Host particles, external particles,
  // spline and any value outside the enum return false, so Draw skips the object in every pass.
  switch (static_cast<OutputMode>(outputMode)) {
    case OutputMode::kSplats:
    case OutputMode::kPointObject:
    case OutputMode::kHair:
    case OutputMode::kMultiInstance:
      return true;
    default:
      return false;
  }
}

// A draw counts as moving while the view moves, unless snapping is on.
Bool IsInMove(const BaseDrawHelp& help) {
  // Without the INMOVE flag a draw never counts as moving. With it, an enabled snap in the
  // document makes the draw count as still.
  if (!HasFlag(help.GetDrawFlags(), DRAWFLAGS::INMOVE)) return false;
  SnapCore* core = SnapCore::Alloc();
  const Bool snapping = IsSnapEnabled(help.GetDocument(), -1);
  SnapCore::Free(core);
  return !snapping;
}

// True only for the document's render view or its active view; a null document gives false.
Bool IsActiveView(const BaseDraw* view, BaseDocument* document) {
  return document && (view == document->GetRenderBaseDraw() || view == document->GetActiveBaseDraw());
}

}  // namespace

DRAWRESULT SparvoObject::Draw(BaseObject* op, DRAWPASS pass, BaseDraw* view, BaseDrawHelp* help) {
  const BaseContainer& data = *op->GetDataInstance();
  // The output-mode check comes before the pass check, so modes that draw no points skip the
  // non-object passes too.
  if (!DrawsPoints(data.GetInt32(objparam::kOutputMode, 0))) return DRAWRESULT::SKIP;
  const Bool inMove = IsInMove(*help);
  // Only the object pass draws the scanner, the points and the clip frame; every other pass goes
  // to the base class.
  if (pass != DRAWPASS::OBJECT) return ObjectData::Draw(op, pass, view, help);
  DrawScannerOfObject(*op, *view, help->GetMg(), inMove);
  // Point sizes are rounded up, so 1.2 becomes 2.
  view->SetPointSize(std::ceil(data.GetFloat(objparam::kPointSize, 0.0)));
  const Float low = data.GetFloat(objparam::kRangeLow);
  const Float high = data.GetFloat(objparam::kRangeHigh);
  // Low and high are ordered here, so a swapped range such as 0.8 and 0.2 still draws the span
  // from 0.2 to 0.8.
  DrawPointCloudGL(*this, *op, *view, *help, std::min(low, high), std::max(low, high), GetPlacementSize(*op),
                   IsActiveView(view, help->GetDocument()), inMove);
  DrawClipFrame(*op, *view);
  view->SetMatrix_Matrix(op, op->GetMg());
  return DRAWRESULT::OK;
}

void SparvoObject::DrawClipFrame(BaseObject& op, BaseDraw& view) {
  const BaseContainer& data = *op.GetDataInstance();
  // The frame's axes and handles are drawn only while 1279 is off. Its default is true, so a new
  // object shows no frame.
  if (!data.GetBool(objparam::kClipFrameOff)) {
    const Matrix frame = GetClipFrame(data);
    const auto at = [&frame](Float a, Float b, Float c) { return frame * Vector(a, b, c); };
    view.SetPen(Vector(1, 0, 0));
    // Each axis is a line from 1 to 5 units along it in frame space: red on -X, green on +Y, blue
    // on +Z.
    view.DrawLine(at(-1, 0, 0), at(-5, 0, 0), 0);
    view.SetPen(Vector(0, 1, 0));
    view.DrawLine(at(0, 1, 0), at(0, 5, 0), 0);
    view.SetPen(Vector(0, 0, 1));
    view.DrawLine(at(0, 0, 1), at(0, 0, 5), 0);
    const Int32 handles[3] = {objparam::kClipFrameOrigin, objparam::kClipFrameAxis1,
                              objparam::kClipFrameAxis2};
    // The handle pens run opposite to the axis pens: the origin is blue, axis 1 green and axis 2
    // red.
    const Vector pens[3] = {Vector(0, 0, 1), Vector(0, 1, 0), Vector(1, 0, 0)};
    // Handle positions are stored in object space and are mapped to world space by the object's
    // global matrix.
    for (int i = 0; i < 3; ++i)
      DrawHandleMarker(view, op.GetMg() * data.GetVector(handles[i]), pens[i], 4.0);
  }
  // The pick marker does not depend on 1279. It is a black 5-pixel circle at the last hit, taken
  // from object space to screen space; positions that IsDrawableScreenPosition rejects are not
  // drawn.
  if (hitValid_) {
    view.SetPen(Vector(0, 0, 0));
    const Vector screen = view.WS(op.GetMg() * hitObjectSpace_);
    if (IsDrawableScreenPosition(screen))
      view.DrawCircle2D(static_cast<Int32>(screen.x), static_cast<Int32>(screen.y), 5);
  }
}
