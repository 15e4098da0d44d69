// The lens of a view's camera and the placement of its editor camera.
#include <algorithm>
#include <cmath>

#include "view/view_internal.h"

namespace {

constexpr Float kDefaultFocus = 36.0;
constexpr Float kDefaultAperture = 36.0;

// A camera matrix at eye looking along the direction, x to the right and y up.
Matrix CameraMatrix(const Vector& eye, const Vector& direction) {
  const Vector forward = direction.GetNormalized();
  Vector right = Cross(Vector(0, 1, 0), forward);
  if (right.GetLength() < 1e-9) right = Vector(1, 0, 0);
  right = right.GetNormalized();
  return {eye, right, Cross(forward, right), forward};
}

}  // namespace

namespace hostviewinternal {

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

void LookAt(BaseDraw* view, const Vector& eye, const Vector& target) {
  if (!view || !view->GetEditorCamera()) return;
  const Vector direction = target - eye;
  view->GetEditorCamera()->SetMg(
      CameraMatrix(eye, direction.GetLength() > 0.0 ? direction : Vector(0, 0, 1)));
}

void FrameBox(BaseDraw* view, const Vector& min, const Vector& max) {
  if (!view) return;
  const bool valid = min.x <= max.x && min.y <= max.y && min.z <= max.z;
  const Vector centre = valid ? (min + max) * 0.5 : Vector();
  const Float radius = std::max(valid ? (max - min).GetLength() * 0.5 : 0.0, 1.0);
  // Far enough back that the bounding sphere fits the narrower side of the view.
  const Float scale = hostviewinternal::HorizontalScale(view->GetEditorCamera());
  const Float aspect =
      static_cast<Float>(hostviewinternal::ImageWidth(view)) / hostviewinternal::ImageHeight(view);
  const Float narrowScale = std::max(scale, scale * aspect);
  const Float distance = radius * std::sqrt(1.0 + narrowScale * narrowScale) * 1.05;
  const Vector direction = Vector(0.0, -0.5, 1.0).GetNormalized();
  LookAt(view, centre - direction * distance, centre);
  SetClipRange(view, std::max(distance - radius * 1.5, distance * 1e-3), distance + radius * 1.5);
}

void SetClipRange(BaseDraw* view, Float nearClip, Float farClip) {
  if (!view || !(nearClip > 0.0) || !(farClip > nearClip)) return;
  HostViewAccess::NearClip(view) = nearClip;
  HostViewAccess::FarClip(view) = farClip;
}

}  // namespace hostview
