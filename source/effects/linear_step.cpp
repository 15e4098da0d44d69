/*
 * A clamped linear ramp from a to b, or a hard step at a when the two are equal.
 */
#include <algorithm>

#include "effects/point_effects.h"

Float LinearStep(Float a, Float b, Float x) {
  if (a == b) return x < a ? 0.0 : 1.0;
  const Float t = (x - a) / (b - a);
  return t < 0.0 ? 0.0 : std::min(1.0, t);
}
