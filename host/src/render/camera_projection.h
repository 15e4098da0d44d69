// The render camera's mapping between world, camera space and screen pixels.
#pragma once

#include "c4d.h"

namespace hostrender {

// A perspective camera at matrix m (x right, y up, z viewing direction) whose horizontal scale (focal
// length over half the sensor width) is horizontalScale, for an image of xres x yres pixels. Screen
// positions agree with the view of that size: the view's pixel centre i lies at i + 0.5.
RayCamera MakeRayCamera(const Matrix& m, Float horizontalScale, Int32 xres, Int32 yres, Float nearClip,
                        Float farClip);

Vector ScreenToCamera(const RayCamera& camera, const Vector& p);
Vector CameraToScreen(const RayCamera& camera, const Vector& c);
// The camera ray through the screen position (x, y), direction of unit length.
Ray CameraRay(const RayCamera& camera, Float x, Float y);

}  // namespace hostrender
