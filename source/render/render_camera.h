// The render camera as the splat compositor projects with it: world points to pixel x, pixel y and
// camera depth.
#pragma once

#include "c4d.h"

// Maps a camera-space point to the screen for projections the compositor does not compute itself
// (the render's own mapping).
class CameraScreenMap {
 public:
  virtual Vector CameraToScreen(const Vector& cameraPoint) const = 0;
  virtual ~CameraScreenMap() = default;
};

struct RenderCamera {
  Matrix toCamera;       // inverse of the camera's matrix
  Vector offset;         // screen offset (x, y used)
  Vector scale;          // screen scale (x, y used)
  Int32 projection = 0;  // 0: perspective
  Float64 nearClip = 0.0;
  Float64 farClip = 0.0;
  Bool nearClipOn = false;
  Bool farClipOn = false;
  const CameraScreenMap* screenMap = nullptr;  // other projections; not owned

  Bool IsPerspective() const { return projection == 0; }
  // Whether a point at this camera depth is clipped away by the near or far distance.
  Bool Clips(Float64 depth) const {
    return (farClipOn && depth > farClip) || (nearClipOn && depth < nearClip);
  }
};

// Pixel x, pixel y and camera depth (z) of a world point.
Vector ProjectToScreen(const RenderCamera& camera, const Vector& world);

// Whether a point at this camera depth lies in front of the camera: a perspective camera sees nothing
// at or behind its own plane.
inline Bool InFrontOfCamera(const RenderCamera& camera, Float64 depth) {
  return !camera.IsPerspective() || depth > 0.0;
}
