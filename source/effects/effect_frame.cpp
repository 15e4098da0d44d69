/*
 * Builds the per-call EffectFrame from the display limits, then tests and weights points against
 * it in the view's single precision.
 */
#include "effects/effect_frame.h"

#include "effects/point_effects.h"
#include "geometry/finite.h"

EffectFrame ReadEffectFrame(const BaseObject& object, const BoundingBox* box) {
  const DisplayLimits limits = ReadDisplayLimits(object, box);
  EffectFrame frame;
  frame.toObject = ~object.GetMg();
  frame.settings = FindSettingsObject(object)->GetDataInstance();
  frame.centre = limits.centre;
  frame.radius = limits.radius;
  frame.bandLow = limits.bandLow;
  frame.bandHigh = limits.bandHigh;
  // Only a given box that holds no point marks the frame empty; without any box, points are kept.
  frame.emptyBox = box && !box->valid;
  return frame;
}

namespace {

Vector32 SingleVector(const Vector& v) {
  return {ToSingle(v.x), ToSingle(v.y), ToSingle(v.z)};
}

}  // namespace

Bool EffectFrame::HiddenByLimits(const Vector& local) const {
  if (emptyBox) return true;
  const Float32 height = ToSingle(local.y);
  if (height < ToSingle(bandLow) || height > ToSingle(bandHigh)) return true;
  const Float32 distance = (SingleVector(local) - SingleVector(centre)).GetLength();
  // With radius 0 a point off the centre gives infinity and is hidden, while a point at the centre
  // gives NaN, which compares false and stays shown.
  return distance / ToSingle(radius) > 1.0f;
}

Float EffectFrame::HeightWeight(const Vector& local) const {
  // The weight falls from 1 at bandLow to 0 at bandHigh, by the clamped linear step.
  return 1.0 - LinearStep(bandLow, bandHigh, local.y);
}
