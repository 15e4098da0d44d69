// Splines: point objects whose points run as lines, in segments that a segment tag lists.
#pragma once

#include "c4d_pointobject.h"
#include "c4d_types.h"

// One segment of a spline: its number of points and whether it is closed.
struct Segment {
  Int32 cnt = 0;
  Bool closed = false;
};

enum class SPLINETYPE : Int32 { LINEAR = 0, CUBIC = 1, AKIMA = 2, BSPLINE = 3, BEZIER = 4 };
// The spline's parameters: its interpolation and whether it is closed.
enum : Int32 { SPLINEOBJECT_TYPE = 1000, SPLINEOBJECT_CLOSED = 1004 };

class SplineObject : public PointObject {
 public:
  // A new spline of count points at the origin; nullptr without memory or for count < 0.
  static SplineObject* Alloc(Int32 count, SPLINETYPE type);

  SPLINETYPE GetInterpolationType() const;
  // The segment tag's segments; one open segment of every point without a tag.
  Int32 GetSegmentCount() const;
  Segment GetSegment(Int32 index) const;

 protected:
  explicit SplineObject(Int32 type) : PointObject(type) {}
  ~SplineObject() override = default;
  friend struct HostNodeAccess;
};
