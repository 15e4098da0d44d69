/*
 * Projects world points to pixel x, pixel y and camera depth; non-perspective cameras use the
 * screen map when set, else camera space as is.
 */
#include "render/render_camera.h"

Vector ProjectToScreen(const RenderCamera& camera, const Vector& world) {
  const Vector c = camera.toCamera * world;
  if (!camera.IsPerspective()) return camera.screenMap ? camera.screenMap->CameraToScreen(c) : c;
  // Points at or behind the camera plane take factor 20, the limit of 1 / (z + 0.05) at z = 0.
  const Float t = c.z > 0.0 ? 1.0 / (c.z + 0.05) : 20.0;
  return Vector(c.x * camera.scale.x * t + camera.offset.x, c.y * camera.scale.y * t + camera.offset.y, c.z);
}
