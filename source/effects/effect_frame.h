// What the size and colour effects derive once per call from the object, its parameters and the
// optional box: the way into the object's space and the height band and clip sphere there.
#pragma once

#include "c4d.h"
#include "geometry/bounding_box.h"

// Limits a channel or weight to [0, 1]; a value that is no number becomes 0.
inline Float ClampUnit(Float v) {
  return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0;
}

struct EffectFrame {
  Matrix toObject;     // inverse of the object's global matrix
  Vector centre;       // falloff centre (parameter 1501), object space
  Float radius = 0.0;  // clip radius: half diagonal times parameter 1078
  // The height band; a cloud without height (a flat one) gets a band around its one height, as the
  // viewport draws it, instead of one that hides every point.
  Float bandLow = 0.0;
  Float bandHigh = 0.0;

  Bool OutsideHeightBand(Float y) const { return y <= bandLow || y >= bandHigh; }

  // Distance over the clip radius; 0 at the centre even when the radius is 0, so weights stay numbers.
  Float RadiusRatio(Float distance) const { return distance == 0.0 ? 0.0 : distance / radius; }
  Float RadiusRatio(const Vector& from, const Vector& local) const {
    return RadiusRatio((from - local).GetLength());
  }

  // The weights the colour and size modes share: 1 at the bottom of the band and 0 at its top; 1 at
  // the falloff centre and 0 from the clip radius on.
  Float HeightWeight(const Vector& local) const;
  Float CentreWeight(const Vector& local) const { return 1.0 - ClampUnit(RadiusRatio(centre, local)); }
};

EffectFrame ReadEffectFrame(const BaseObject& object, const BoundingBox* box);

// True when the thread asks to stop; polled only at indices that are multiples of 4096.
inline Bool BreakRequested(BaseThread* thread, Int index) {
  return thread && (index & 0xFFF) == 0 && thread->TestBreak();
}

// Every step-th element is processed; a step below 1 takes every element.
inline Int ElementStride(Int step) {
  return step < 1 ? 1 : step;
}
