// The lens of a view's camera and the placement of its editor camera.
#include <algorithm>
#include <cmath>

#include "host_internal.h"
#include "view/view_internal.h"

namespace {

// Used when there is no camera or a value is not positive; equal defaults give a horizontal scale
// of 2.
constexpr Float kDefaultFocus = 36.0;
constexpr Float kDefaultAperture = 36.0;

// A camera matrix at eye looking along the direction, x to the right and y up.
Matrix CameraMatrix(const Vector& eye, const Vector& direction) {
  // The right axis is world up crossed with forward. When forward is along y that cross is zero,
  // so x is used instead. The result is built from eye, right, up and forward, with up = forward ×
  // right.
  const Vector forward = direction.GetNormalized();
  Vector right = Cross(Vector(0, 1, 0), forward);
  if (right.GetLength() < 1e-9) right = Vector(1, 0, 0);
  right = right.GetNormalized();
  return {eye, right, Cross(forward, right), forward};
}

// Grows to hold points; empty (minimum above maximum) until the first.
struct BoxOfObjects {
  // Starting with min above max means the first Add sets both to that point.
  Vector min{kMaxFloat, kMaxFloat, kMaxFloat};
  Vector max{-kMaxFloat, -kMaxFloat, -kMaxFloat};
  void Add(const Vector& p) {
    for (int axis = 0; axis < 3; ++axis) {
      min[axis] = std::min(min[axis], p[axis]);
      max[axis] = std::max(max[axis], p[axis]);
    }
  }
};

}  // namespace

namespace hostviewinternal {

// The scale is 2·focus/aperture: 36 and 36 give 2, and a focus of 72 gives 4, a narrower view. The
// !(x > 0) tests also replace NaN values.
Float HorizontalScale(const BaseObject* camera) {
  Float focus = kDefaultFocus;
  Float aperture = kDefaultAperture;
  if (camera) {
    const BaseContainer* data = camera->GetDataInstance();
    focus = data->GetFloat(CAMERA_FOCUS, kDefaultFocus);
    aperture = data->GetFloat(CAMERAOBJECT_APERTURE, kDefaultAperture);
  }
  if (!(focus > 0.0)) focus = kDefaultFocus;
  if (!(aperture > 0.0)) aperture = kDefaultAperture;
  return 2.0 * focus / aperture;
}

}  // namespace hostviewinternal

namespace hostview {

// When eye equals target there is no direction, so the camera looks along +z.
void LookAt(BaseDraw* view, const Vector& eye, const Vector& target) {
  if (!view || !view->GetEditorCamera()) return;
  const Vector direction = target - eye;
  view->GetEditorCamera()->SetMg(
      CameraMatrix(eye, direction.GetLength() > 0.0 ? direction : Vector(0, 0, 1)));
}

// An empty box frames a unit cube around the origin instead. For each corner at offset x across
// and z along the view, staying inside the margin needs x·scale/(distance + z) ≤ 0.9, which gives
// distance ≥ x·scale/0.9 − z.
void FrameBox(BaseDraw* view, const Vector& min, const Vector& max) {
  if (!view) return;
  const bool valid = min.x <= max.x && min.y <= max.y && min.z <= max.z;
  const Vector centre = valid ? (min + max) * 0.5 : Vector();
  const Vector half = valid ? (max - min) * 0.5 : Vector(1.0);
  // Looking from the front and above, back just so far that every corner of the box lies inside the
  // frame with a small margin.
  const Matrix axes = CameraMatrix(Vector(), Vector(0.0, -1.5, 1.0));
  const Matrix4d projection = view->GetProjection();
  constexpr Float kMargin = 0.9;
  Float distance = 0.0;
  Float depth = 0.0;
  for (int corner = 0; corner < 8; ++corner) {
    const Vector r(corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y,
                   corner & 4 ? half.z : -half.z);
    const Float x = std::abs(Dot(r, axes.v1));
    const Float y = std::abs(Dot(r, axes.v2));
    const Float z = Dot(r, axes.v3);
    distance = std::max({distance, x * projection(0, 0) / kMargin - z, y * projection(1, 1) / kMargin - z});
    depth = std::max(depth, std::abs(z));
  }
  // At least 1, so a box of zero size still puts the camera off its centre.
  distance = std::max(distance, 1.0);
  LookAt(view, centre - axes.v3 * distance, centre);
  // The near clip stays positive, at a thousandth of the distance at least, so SetClipRange
  // accepts it; the far clip reaches past the box's depth.
  SetClipRange(view, std::max(distance - depth * 1.5, distance * 1e-3), distance + depth * 1.5 + 1.0);
}

// Objects with a zero radius are skipped. Each other object adds the eight world-space corners of
// its box. With no such objects, the box stays empty and FrameBox falls back to its unit cube.
void FrameDocument(BaseDraw* view, BaseDocument* doc) {
  BoxOfObjects box;
  for (const BaseObject* op : hostinternal::CollectObjects(doc)) {
    const Vector rad = op->GetRad();
    if (rad == Vector()) continue;
    const Vector mp = op->GetMp();
    const Matrix mg = op->GetMg();
    for (int corner = 0; corner < 8; ++corner)
      box.Add(mg * (mp + Vector(corner & 1 ? rad.x : -rad.x, corner & 2 ? rad.y : -rad.y,
                                corner & 4 ? rad.z : -rad.z)));
  }
  FrameBox(view, box.min, box.max);
}

// Rejects a non-positive or NaN near clip and any far clip not above it, leaving the old range in
// place.
void SetClipRange(BaseDraw* view, Float nearClip, Float farClip) {
  if (!view || !(nearClip > 0.0) || !(farClip > nearClip)) return;
  HostViewAccess::NearClip(view) = nearClip;
  HostViewAccess::FarClip(view) = farClip;
}

}  // namespace hostview
