// What a ray meets: the intersection record of a hit, the surface's colour there and the light that
// falls on it.
#include <algorithm>
#include <cmath>

#include "render/ray_tracer.h"
#include "render/render_scene.h"

namespace hostrender {

namespace {

// Offset of a shadow ray's origin from its surface, relative to the size of the coordinates.
constexpr Float kShadowOffset = 1e-4;

// A point on a polygon as weights of three of its corners: their point indices and their places
// (0 to 3 for a, b, c, d) in the polygon.
struct Barycentric {
  size_t i0, i1, i2;
  Float w0, w1, w2;
  int slot0, slot1, slot2;
};

Int32 Corner(const CPolygon& polygon, int slot) {
  return slot == 0 ? polygon.a : slot == 1 ? polygon.b : slot == 2 ? polygon.c : polygon.d;
}

// Weights of p in the triangle of the polygon's corners s0, s1 and s2; the smallest weight says how
// far outside p lies.
Barycentric Weigh(const PolygonCorners& corners, int s0, int s1, int s2) {
  const auto ia = static_cast<size_t>(Corner(corners.polygon, s0));
  const auto ib = static_cast<size_t>(Corner(corners.polygon, s1));
  const auto ic = static_cast<size_t>(Corner(corners.polygon, s2));
  const Vector& a = corners.points[s0];
  const Vector e1 = corners.points[s1] - a;
  const Vector e2 = corners.points[s2] - a;
  const Vector r = corners.p - a;
  const Float d11 = Dot(e1, e1), d12 = Dot(e1, e2), d22 = Dot(e2, e2);
  const Float r1 = Dot(r, e1), r2 = Dot(r, e2);
  const Float det = d11 * d22 - d12 * d12;
  if (det == 0.0) return {ia, ib, ic, 1.0, 0.0, 0.0, s0, s1, s2};
  const Float u = (d22 * r1 - d12 * r2) / det;
  const Float v = (d11 * r2 - d12 * r1) / det;
  return {ia, ib, ic, 1.0 - u - v, u, v, s0, s1, s2};
}

// Weights of a point on a polygon: within the triangle (a, b, c), or (a, c, d) for the rest of a quad.
Barycentric WeighOnPolygon(const PolygonCorners& corners) {
  const Barycentric first = Weigh(corners, 0, 1, 2);
  if (corners.polygon.IsTriangle()) return first;
  const Barycentric second = Weigh(corners, 0, 2, 3);
  const auto least = [](const Barycentric& w) { return std::min({w.w0, w.w1, w.w2}); };
  return least(first) >= least(second) ? first : second;
}

// Without a texture projection of its own every polygon spans the texture once: corners a, b, c and
// d at (0, 0), (1, 0), (1, 1) and (0, 1).
Vector CornerUvw(int slot) {
  constexpr Vector kCorners[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  return kCorners[slot];
}

Float MaxMagnitude(const Vector& p) {
  return std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z), 1.0});
}

}  // namespace

Bool RenderScene::Trace(const Ray& ray, Float maxdist, const RayHitID& lastHit,
                        SurfaceIntersection* si) const {
  RayHitID hit;
  Float distance = 0.0;
  if (!si) return false;
  *si = SurfaceIntersection();
  if (!tracer_->Nearest(ray, maxdist, lastHit, &hit, &distance)) return false;
  const RenderPiece* piece = Piece(hit);
  if (!piece) return false;
  si->hitid = hit;
  si->dist = distance;
  si->p = ray.p + ray.v.GetNormalized() * distance;
  si->f_normal = FaceNormal(*piece, hit);
  si->n = si->f_normal;
  si->backface = Dot(si->f_normal, ray.v) > 0.0;
  return true;
}

Vector RenderScene::SurfaceColour(const SurfaceIntersection& si) const {
  const RenderPiece* piece = Piece(si.hitid);
  if (!piece) return {};
  const Vector material =
      piece->textures.empty() ? Vector(1.0) : piece->textures.front().mp->GetAverageColor();
  if (piece->vertexColours.empty()) return material;
  const Barycentric w = WeighOnPolygon(CornersOf(*piece, si.hitid, si.p));
  const Vector vertex = piece->vertexColours[w.i0] * w.w0 + piece->vertexColours[w.i1] * w.w1 +
                        piece->vertexColours[w.i2] * w.w2;
  return {material.x * vertex.x, material.y * vertex.y, material.z * vertex.z};
}

void RenderScene::Illuminate(const Vector& p, const Vector& n, const Vector& viewDirection,
                             const RayHitID& /*onSurface*/, Bool shadows, Vector* diffuse,
                             Vector* specular) const {
  // Both sides of a surface take light: the normal is turned towards the viewer.
  const Vector facing = Dot(n, viewDirection) > 0.0 ? -n : n;
  const Vector origin = p + facing * (kShadowOffset * MaxMagnitude(p));
  Vector sum;
  for (const RenderLight& light : lights_) {
    Vector toLight = light.type == LIGHT_TYPE_DISTANT ? -light.direction : light.position - p;
    const Float distance = light.type == LIGHT_TYPE_DISTANT ? kMaxFloat : toLight.GetLength();
    toLight = toLight.GetNormalized();
    const Float cosine = Dot(facing, toLight);
    if (!(cosine > 0.0)) continue;
    if (shadows && light.shadows && tracer_->Occluded(origin, toLight, distance)) continue;
    sum += light.colour * cosine;
  }
  if (diffuse) *diffuse = sum;
  if (specular) *specular = Vector();
}

Vector RenderScene::PolygonUvw(const RayHitID& hit, const Vector& p) const {
  const RenderPiece* piece = Piece(hit);
  if (!piece) return {};
  const Barycentric w = WeighOnPolygon(CornersOf(*piece, hit, p));
  return CornerUvw(w.slot0) * w.w0 + CornerUvw(w.slot1) * w.w1 + CornerUvw(w.slot2) * w.w2;
}

}  // namespace hostrender
