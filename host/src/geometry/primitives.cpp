/*
 * Builds plane, cube and sphere meshes centred on the origin and turns one into a new
 * PolygonObject whose local matrix moves it to the requested centre. MakePrimitive checks size and
 * centre first, picks a builder from the kind, then copies the Mesh's points and polygons into the
 * object's arrays. Size is the full edge length or diameter, so each builder gets half of it. For
 * the sphere, Outward orders every polygon's points so that it faces away from the origin.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "host/hostgeometry.h"

namespace hostgeometry {

namespace {

// Points around each ring (longitude steps); the polygons' segment + 1 wraps back to 0 through
// ringPoint.
constexpr Int32 kSphereSegments = 48;
// Latitude bands from pole to pole: rings 1 to 23 carry points and the poles are single points, so
// a sphere has 1 + 23 * 48 + 1 = 1106 points.
constexpr Int32 kSphereRings = 24;

// Plain point and polygon lists that MakePrimitive copies into the object; polygon entries index
// points.
struct Mesh {
  std::vector<Vector> points;
  std::vector<CPolygon> polygons;
};

// A square in the y = 0 plane, edge 2 * half, as one quad whose first three points give a normal
// along +y.
Mesh PlaneMesh(Float half) {
  return {{{-half, 0, -half}, {-half, 0, half}, {half, 0, half}, {half, 0, -half}}, {{0, 1, 2, 3}}};
}

Mesh CubeMesh(Float half) {
  Mesh mesh;
  // Point i has x, y and z at +half where bits 0, 1 and 2 of i are set.
  for (int i = 0; i < 8; ++i)
    mesh.points.emplace_back(i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half);
  // The first quad is the x = +half face (all its indices have bit 0 set); with points 1, 3 and 7
  // its normal comes out along +x, pointing outward.
  mesh.polygons = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
  return mesh;
}

// Counter-clockwise seen from outside a shape around the origin.
CPolygon Outward(const Mesh& mesh, CPolygon polygon) {
  // Only the first three points are used; for a quad they still span its plane and lie near its
  // centre.
  const Vector& a = mesh.points[static_cast<size_t>(polygon.a)];
  const Vector& b = mesh.points[static_cast<size_t>(polygon.b)];
  const Vector& c = mesh.points[static_cast<size_t>(polygon.c)];
  // a + b + c points from the origin toward the triangle's centroid, so a non-negative dot product
  // means the normal already points outward; a degenerate polygon (zero cross product) is kept as
  // given.
  if (Dot(Cross(b - a, c - a), a + b + c) >= 0.0) return polygon;
  // Reversing the order of the remaining points while keeping a first flips the facing without
  // changing the point set.
  return polygon.IsTriangle() ? CPolygon(polygon.a, polygon.c, polygon.b)
                              : CPolygon(polygon.a, polygon.d, polygon.c, polygon.b);
}

// Builds a sphere of the given radius: pole, ring points, pole, then for each segment a top
// triangle, 22 quads and a bottom triangle, 48 * 24 = 1152 polygons in all.
Mesh SphereMesh(Float radius) {
  Mesh mesh;
  mesh.points.emplace_back(0, radius, 0);
  for (Int32 ring = 1; ring < kSphereRings; ++ring) {
    // theta runs from the +y pole (0) to the -y pole (pi); ring 12 gives pi / 2, the equator.
    const Float theta = std::numbers::pi * ring / kSphereRings;
    for (Int32 segment = 0; segment < kSphereSegments; ++segment) {
      const Float phi = 2.0 * std::numbers::pi * segment / kSphereSegments;
      mesh.points.emplace_back(radius * std::sin(theta) * std::cos(phi), radius * std::cos(theta),
                               radius * std::sin(theta) * std::sin(phi));
    }
  }
  mesh.points.emplace_back(0, -radius, 0);
  const auto ringPoint = [](Int32 ring, Int32 segment) {
    // Ring r, segment s maps to 1 + (r - 1) * 48 + s mod 48; for example ring 1, segment 48 wraps
    // to index 1, and ring 23, segment 47 is index 1104.
    return 1 + (ring - 1) * kSphereSegments + segment % kSphereSegments;
  };
  // The bottom pole was added last, so it is index 1105.
  const auto bottom = static_cast<Int32>(mesh.points.size()) - 1;
  for (Int32 segment = 0; segment < kSphereSegments; ++segment) {
    mesh.polygons.push_back(Outward(mesh, {0, ringPoint(1, segment), ringPoint(1, segment + 1)}));
    for (Int32 ring = 1; ring + 1 < kSphereRings; ++ring)
      mesh.polygons.push_back(
          Outward(mesh, {ringPoint(ring, segment), ringPoint(ring + 1, segment),
                         ringPoint(ring + 1, segment + 1), ringPoint(ring, segment + 1)}));
    mesh.polygons.push_back(Outward(
        mesh, {bottom, ringPoint(kSphereRings - 1, segment + 1), ringPoint(kSphereRings - 1, segment)}));
  }
  return mesh;
}

}  // namespace

// Exact, case-sensitive match; any other text, including an empty string, gives no primitive.
std::optional<Primitive> PrimitiveNamed(const std::string& name) {
  if (name == "plane") return Primitive::Plane;
  if (name == "cube") return Primitive::Cube;
  if (name == "sphere") return Primitive::Sphere;
  return std::nullopt;
}

PolygonObject* MakePrimitive(Primitive kind, const Vector& centre, Float size) {
  // !(size > 0.0) also rejects NaN; any non-finite size or centre coordinate gives nullptr before
  // anything is allocated.
  if (!(size > 0.0) || !std::isfinite(size) || !std::isfinite(centre.x) || !std::isfinite(centre.y) ||
      !std::isfinite(centre.z))
    return nullptr;
  // Builders take half-extents: size 2 gives a cube from -1 to 1 and a sphere of radius 1.
  const Float half = size * 0.5;
  const Mesh mesh = kind == Primitive::Plane  ? PlaneMesh(half)
                    : kind == Primitive::Cube ? CubeMesh(half)
                                              : SphereMesh(half);
  PolygonObject* op =
      PolygonObject::Alloc(static_cast<Int32>(mesh.points.size()), static_cast<Int32>(mesh.polygons.size()));
  // Allocation failure is passed on as nullptr; the mesh is discarded.
  if (!op) return nullptr;
  std::copy(mesh.points.begin(), mesh.points.end(), op->GetPointW());
  std::copy(mesh.polygons.begin(), mesh.polygons.end(), op->GetPolygonW());
  op->SetName(kind == Primitive::Plane ? "Plane" : kind == Primitive::Cube ? "Cube" : "Sphere");
  // Points stay around the origin; the placement at centre lives only in the local matrix.
  op->SetMl(MatrixMove(centre));
  return op;
}

}  // namespace hostgeometry
