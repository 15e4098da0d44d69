#include "render/camera_projection.h"

#include <algorithm>

namespace hostrender {

RayCamera MakeRayCamera(const Matrix& m, Float horizontalScale, Int32 xres, Int32 yres, Float nearClip,
                        Float farClip) {
  RayCamera camera;
  camera.m = m;
  // The view spreads the projection's [-1, 1] over the distance between its outer pixel centres.
  const Float halfSpan = std::max(xres - 1, 1) * 0.5;
  camera.off = Vector(xres * 0.5, yres * 0.5, 0.0);
  camera.scale = Vector(horizontalScale * halfSpan, -horizontalScale * halfSpan, 0.0);
  camera.type = CAMERA_PERSPECTIVE;
  camera.front_clipping = nearClip;
  camera.back_clipping = farClip;
  return camera;
}

Vector ScreenToCamera(const RayCamera& camera, const Vector& p) {
  return {(p.x - camera.off.x) * p.z / camera.scale.x, (p.y - camera.off.y) * p.z / camera.scale.y, p.z};
}

Vector CameraToScreen(const RayCamera& camera, const Vector& c) {
  // A point on the camera's own plane has no screen position; keep it finite.
  const Float z = c.z != 0.0 ? c.z : 1e-300;
  return {c.x / z * camera.scale.x + camera.off.x, c.y / z * camera.scale.y + camera.off.y, c.z};
}

Ray CameraRay(const RayCamera& camera, Float x, Float y) {
  const Vector direction = ScreenToCamera(camera, Vector(x, y, 1.0));
  Ray ray;
  ray.p = camera.m.off;
  ray.v = camera.m.TransformDirection(direction).GetNormalized();
  return ray;
}

}  // namespace hostrender
