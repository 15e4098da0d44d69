// The geometry of one splat: whether an offset from its centre lies inside its regular polygon, and
// where a ray meets the sphere a shaded splat stands for.
#pragma once

#include "c4d.h"

// True when the offset (dx, dy) lies inside the polygon whose vertices are radius times the corner
// directions (even-odd rule).
Bool PointInShapePolygon(Float dx, Float dy, Float radius, const Vector* corners, Int32 cornerCount);

struct SphereHit {
  Float distance = 0.0;  // along the ray, in the length of the ray's direction
  Vector point;
  Vector normal;  // zero for a sphere of radius 0
};

// The nearer intersection of the ray origin + t direction (t > 0) with the sphere around centre;
// false when the ray misses it or the sphere lies behind the origin.
Bool RaySphereHit(const Vector& direction, const Vector& origin, const Vector& centre, Float radius,
                  SphereHit& hit);
