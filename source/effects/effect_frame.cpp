#include "effects/effect_frame.h"

#include <algorithm>
#include <cmath>

#include "effects/point_effects.h"
#include "object/object_parameters.h"

EffectFrame ReadEffectFrame(const BaseObject& object, const BoundingBox* box) {
  const BaseContainer& data = *object.GetDataInstance();
  Float halfDiagonal = data.GetFloat(objparam::kClipRadius);
  Float yMin = data.GetFloat(objparam::kHeightRangeLow);
  Float yMax = data.GetFloat(objparam::kHeightRangeHigh);
  if (box) {
    halfDiagonal = box->valid ? (box->max - box->GetCentre()).GetLength() : 0.0;
    yMin = box->valid ? box->min.y : 0.0;
    yMax = box->valid ? box->max.y : 0.0;
  }
  EffectFrame frame;
  frame.toObject = ~object.GetMg();
  frame.centre = data.GetVector(objparam::kFalloffCentre);
  frame.radius = halfDiagonal * data.GetFloat(objparam::kClipRadiusFactor);
  if (yMin == yMax) {
    // Reaches past anything the cloud's points or their quantizing can be; its middle gives height
    // weights of 0.5.
    const Float reach =
        std::max(std::abs(halfDiagonal), 1.0) + std::abs(data.GetFloat(objparam::kQuantizeSize));
    frame.bandLow = yMin - reach;
    frame.bandHigh = yMin + reach;
  } else {
    frame.bandLow = yMin + (yMax - yMin) * data.GetFloat(objparam::kHeightClipLow);
    frame.bandHigh = yMin + (yMax - yMin) * data.GetFloat(objparam::kHeightClipHigh);
  }
  return frame;
}

Float EffectFrame::HeightWeight(const Vector& local) const {
  return 1.0 - LinearStep(bandLow, bandHigh, local.y);
}
