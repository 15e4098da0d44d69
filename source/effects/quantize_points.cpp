/*
 * Snaps every step-th point of an object onto cells of a fixed size along one local axis, or along
 * its distance from the falloff centre. QuantizePoints reads axis, cell size, strength and centre,
 * takes each world position into object space with the inverse of the object's matrix, lets
 * QuantizeLocal pick the coordinate or radial length and hand it to Quantize, then returns the
 * point to world space in place. When the break poll stops the loop, false comes back and the
 * points before it are already changed.
 */
#include <cmath>

#include "effects/display_limits.h"
#include "effects/effect_frame.h"
#include "effects/point_effects.h"
#include "geometry/finite.h"
#include "object/object_parameters.h"

namespace {

enum QuantizeAxis : Int32 { kAxisX = 0, kAxisY = 1, kAxisZ = 2, kRadial = 3 };

// The display's snap of one value, in the point program's single precision: the cell index is cut
// toward zero, and `keep` (1 - strength) keeps that share of the value's offset from the cell centre.
Float Quantize(Float value, Float32 cell, Float32 keep) {
  // Worked example with cell 1: value 2.3 gives q 2.3, index 2, offset -0.2; keep 0 snaps to 2 and
  // the half-cell shift below makes 2.5, the cell centre, while keep 1 gives 1.8 + 0.5 = 2.3, the
  // value unchanged.
  const Float32 q = ToSingle(value) / cell;
  const Float32 index = std::trunc(q);
  const Float32 offset = (q - index) - 0.5f;
  const Float32 snapped = (index + offset * keep) * cell;
  return ToSingle(static_cast<Float>(snapped) + static_cast<Float>(cell) * 0.5);
}

Vector QuantizeLocal(Vector local, Int32 axis, Float32 cell, Float32 keep, const Vector& centre) {
  switch (axis) {
    case kAxisX:
    case kAxisY:
    case kAxisZ:
      local[axis] = Quantize(local[axis], cell, keep);
      break;
    case kRadial: {
      Vector direction = local - centre;
      const Float length = direction.GetLength();
      // A point exactly at the centre keeps a zero direction, so it stays at the centre whatever
      // Quantize answers for length 0.
      if (length != 0.0) direction = direction / length;
      local = centre + direction * Quantize(length, cell, keep);
      break;
    }
    // An axis value outside 0 to 3 leaves the point as it was.
    default:
      break;
  }
  return local;
}

}  // namespace

Bool QuantizePoints(const BaseObject* object, Int count, Vector* positions, BaseThread* thread, Int step) {
  if (!object) return false;
  const BaseContainer& data = *FindSettingsObject(*object)->GetDataInstance();
  const Int32 axis = data.GetInt32(objparam::kQuantizeAxis);
  const Float32 cell = ToSingle(data.GetFloat(objparam::kQuantizeSize));
  // Strength 1 gives keep 0 (points land on cell centres); strength 0 gives keep 1 (offsets kept
  // whole).
  const Float32 keep = ToSingle(1.0 - data.GetFloat(objparam::kQuantizeStrength));
  const Vector centre = data.GetVector(objparam::kFalloffCentre);
  // A zero cell would divide by zero in Quantize, so the points are left untouched and false is
  // answered.
  if (cell == 0.0f) return false;

  const Matrix toWorld = object->GetMg();
  const Matrix toObject = ~toWorld;
  for (Int i = 0; i < count; i += ElementStride(step)) {
    if (BreakRequested(thread, i)) return false;
    positions[i] = toWorld * QuantizeLocal(toObject * positions[i], axis, cell, keep, centre);
  }
  return true;
}
