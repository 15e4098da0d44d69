// The cameras of a view: a scene camera object of the document, else the view's own editor camera.
#include <algorithm>
#include <cmath>

#include "view/view_internal.h"

namespace {

// The view's link to its scene camera.
constexpr Int32 kSceneCameraLink = 1000;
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

BaseObject* BaseDraw::GetSceneCamera(const BaseDocument* doc) const {
  BaseList2D* linked = data_.GetLink(kSceneCameraLink, doc);
  return linked && linked->GetType() == Ocamera ? static_cast<BaseObject*>(linked) : nullptr;
}

void BaseDraw::SetSceneCamera(BaseObject* camera) {
  if (camera) {
    data_.SetLink(kSceneCameraLink, camera);
  } else {
    data_.RemoveData(kSceneCameraLink);
  }
}

namespace hostviewinternal {

const BaseObject* ActiveCamera(const BaseView* view) {
  const auto* draw = static_cast<const BaseDraw*>(view);
  if (const BaseObject* scene = draw->GetSceneCamera(view->GetDocument())) return scene;
  return draw->GetEditorCamera();
}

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
  Int32 left = 0, top = 0, right = 0, bottom = 0;
  view->GetFrame(&left, &top, &right, &bottom);
  const Float scale = hostviewinternal::HorizontalScale(view->GetEditorCamera());
  const Float aspect = static_cast<Float>(right - left) / static_cast<Float>(bottom - top);
  const Float narrowScale = std::min(scale, scale * aspect);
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
