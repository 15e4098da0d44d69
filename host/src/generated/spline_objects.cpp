// Splines and their segments.
#include "c4d_splineobject.h"
#include "host_internal.h"

// Makes splines and reads their interpolation and segments. Alloc makes the object through the
// Ospline allocation, sizes it to count points and stores the type in its container; if the resize
// fails, it frees the object again. Segments come from the spline's Tsegment VariableTag. Without
// that tag, a spline with points has one open segment holding all its points, and an empty spline
// has none.
SplineObject* SplineObject::Alloc(Int32 count, SPLINETYPE type) {
  auto* spline = dynamic_cast<SplineObject*>(BaseObject::Alloc(Ospline));
  if (!spline) return nullptr;
  if (!spline->ResizeObject(count)) {
    BaseObject* made = spline;
    BaseObject::Free(made);
    return nullptr;
  }
  spline->GetDataInstance()->SetInt32(SPLINEOBJECT_TYPE, static_cast<Int32>(type));
  return spline;
}

SPLINETYPE SplineObject::GetInterpolationType() const {
  return static_cast<SPLINETYPE>(GetDataInstance()->GetInt32(SPLINEOBJECT_TYPE));
}

namespace {
const VariableTag* SegmentTag(const SplineObject& spline) {
  return dynamic_cast<const VariableTag*>(spline.GetTag(Tsegment));
}
}  // namespace

Int32 SplineObject::GetSegmentCount() const {
  const VariableTag* tag = SegmentTag(*this);
  return tag ? tag->GetDataCount() : (GetPointCount() > 0 ? 1 : 0);
}

Segment SplineObject::GetSegment(Int32 index) const {
  if (const VariableTag* tag = SegmentTag(*this)) {
    const auto* segments = static_cast<const Segment*>(tag->GetDataAddressR());
    return segments && index >= 0 && index < tag->GetDataCount() ? segments[index] : Segment{};
  }
  return index == 0 ? Segment{GetPointCount(), false} : Segment{};
}
