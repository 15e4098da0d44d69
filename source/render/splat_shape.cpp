/*
 * Geometry tests for one splat. One is an even-odd crossing test of an offset against the corner
 * directions scaled by the radius. The other intersects a ray with a sphere and fills a SphereHit.
 */
#include "render/splat_shape.h"

#include <cmath>

Bool PointInShapePolygon(Float dx, Float dy, Float radius, const Vector* corners, Int32 cornerCount) {
  Bool inside = false;
  Int32 j = cornerCount - 1;
  for (Int32 i = 0; i < cornerCount; ++i) {
    const Float xi = radius * corners[i].x, yi = radius * corners[i].y;
    const Float xj = radius * corners[j].x, yj = radius * corners[j].y;
    // An edge counts when it straddles the horizontal line through dy and crosses that line at or
    // to the right of dx. Each counted edge flips inside.
    if ((yi >= dy) != (yj >= dy) && xi + (xj - xi) * (dy - yi) / (yj - yi) >= dx) inside = !inside;
    j = i;
  }
  return inside;
}

Bool RaySphereHit(const Vector& direction, const Vector& origin, const Vector& centre, Float radius,
                  SphereHit& hit) {
  const Float a = Dot(direction, direction);
  const Float b = 2.0 * Dot(origin - centre, direction);
  // This is |origin − centre|² − radius², written out term by term.
  const Float c = Dot(centre, centre) + Dot(origin, origin) - 2.0 * Dot(centre, origin) - radius * radius;
  const Float disc = b * b - 4.0 * a * c;
  if (!(disc >= 0.0) || a == 0.0) return false;
  // Equals (−b − √disc) / 2a, the smaller root and so the nearer intersection. If it lies behind
  // the origin, the ray is rejected even when the farther root is ahead.
  const Float t = (std::sqrt(disc) + b) * -0.5 / a;
  if (!(t > 0.0)) return false;
  // The returned distance is t scaled by the length of direction.
  hit.distance = std::sqrt(a) * t;
  hit.point = origin + direction * t;
  hit.normal = radius == 0.0 ? Vector() : (hit.point - centre) / radius;
  return true;
}
