// One ray sample of the final render composited with the splats listed for its pixel, front to back.
#pragma once

#include "c4d.h"
#include "render/splat_frame.h"

// Ray kinds whose samples the splats leave alone.
inline constexpr Int32 kRayBitReflection = 0x1;
inline constexpr Int32 kRayBitGi = 0x400;
inline constexpr Int32 kRayBitSss = 0x1000;
inline constexpr Int32 kRayBitAo = 0x2000;

struct SplatSample {
  Vector origin;           // the ray's origin
  Vector direction;        // the ray's direction
  Float64 distance = 0.0;  // how far the ray reaches from its origin
  Vector point;            // the sampled point: the surface hit, or where the ray ends
  Int32 rayBits = 0;
};

struct SplatSampleResult {
  Bool setsColour = false;  // false: the sample's colour stays as it was
  Vector colour;
  Float64 transparency = 1.0;  // the same in every channel
};

// The host's lighting of a surface point, for splats shaded as small spheres.
class SplatIllumination {
 public:
  virtual void Illuminate(const Vector& point, const Vector& normal, const Vector& rayDirection,
                          Int32 rayBits, Vector& diffuse, Vector& specular) const = 0;
  virtual ~SplatIllumination() = default;
};

// Composites the sample with the splats of its pixel; a pixel's list not yet sorted by depth is sorted
// the first time the pixel is sampled. Leaves the colour alone (transparency 1) when the frame is not ready
// or the ray is of a kind that splats do not touch; answers colour (0, 0, 0) and transparency 1 when the
// sample lies outside the image or no splat covers its pixel. Safe on any number of threads at once once the
// frame is ready.
SplatSampleResult CompositeSample(SplatFrame& frame, const SplatSample& sample,
                                  const SplatIllumination* illumination);
