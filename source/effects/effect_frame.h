// What the size and colour effects derive once per call from the object, its parameters and the
// optional box: the way into the object's space, the object whose parameters set the display, and
// the height band and clip sphere there, as the view hides points with them.
#pragma once

#include "c4d.h"
#include "effects/display_limits.h"
#include "geometry/bounding_box.h"
#include "geometry/finite.h"

struct EffectFrame {
  Matrix toObject;                          // inverse of the object's global matrix
  const BaseContainer* settings = nullptr;  // parameters of the outermost point-cloud object
  Vector centre;                            // falloff centre, object space
  Float radius = 0.0;                       // clip radius
  Float bandLow = 0.0;                      // the height band
  Float bandHigh = 0.0;
  Bool emptyBox = false;  // a box was given that holds no point: nothing lies within the limits

  // The view's hide tests, in the single precision of its program: at or below the band's bottom,
  // above its top, or farther than the radius from the centre.
  Bool HiddenByLimits(const Vector& local) const;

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
