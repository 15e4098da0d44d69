// Geometry objects: point objects hold points; polygon objects add polygons over those points.
#pragma once

#include <vector>

#include "c4d_nodes.h"

// A polygon over the points of its object: four point indices, a triangle has c == d.
struct CPolygon {
  Int32 a = 0, b = 0, c = 0, d = 0;
  constexpr CPolygon() = default;
  constexpr CPolygon(Int32 ia, Int32 ib, Int32 ic) : a(ia), b(ib), c(ic), d(ic) {}
  constexpr CPolygon(Int32 ia, Int32 ib, Int32 ic, Int32 id) : a(ia), b(ib), c(ic), d(id) {}
  constexpr Bool IsTriangle() const { return c == d; }
  constexpr bool operator==(const CPolygon&) const = default;
};

// An object of type Opoint (or a type derived from it): points in the object's space.
class PointObject : public BaseObject {
 public:
  // A new point object with count points at the origin; nullptr without memory or for count < 0.
  static PointObject* Alloc(Int32 count);

  Int32 GetPointCount() const { return static_cast<Int32>(points_.size()); }
  // The points (nullptr when there are none).
  const Vector* GetPointR() const { return points_.empty() ? nullptr : points_.data(); }
  Vector* GetPointW() { return points_.empty() ? nullptr : points_.data(); }
  // Gives the object count points, keeping the first ones; false without memory or for count < 0.
  Bool ResizeObject(Int32 count);

 protected:
  explicit PointObject(Int32 type) : BaseObject(type) {}
  ~PointObject() override = default;
  friend struct HostNodeAccess;

  std::vector<Vector> points_;
};

// An object of type Opolygon: points and the polygons over them.
class PolygonObject : public PointObject {
 public:
  // A new polygon object with pointCount points and polygonCount polygons (all zero); nullptr
  // without memory or for a negative count.
  static PolygonObject* Alloc(Int32 pointCount, Int32 polygonCount);

  Int32 GetPolygonCount() const { return static_cast<Int32>(polygons_.size()); }
  const CPolygon* GetPolygonR() const { return polygons_.empty() ? nullptr : polygons_.data(); }
  CPolygon* GetPolygonW() { return polygons_.empty() ? nullptr : polygons_.data(); }
  // Resizes points and polygons, keeping the first ones; false without memory or for a negative count.
  Bool ResizeObject(Int32 pointCount, Int32 polygonCount);

 protected:
  explicit PolygonObject(Int32 type) : PointObject(type) {}
  ~PolygonObject() override = default;
  friend struct HostNodeAccess;

  std::vector<CPolygon> polygons_;
};
