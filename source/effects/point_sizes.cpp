#include <algorithm>
#include <cmath>

#include "effects/effect_frame.h"
#include "effects/point_effects.h"
#include "geometry/finite.h"
#include "object/object_parameters.h"

namespace {

enum SizeMode : Int32 {
  kRed = 1,
  kGreen = 2,
  kBlue = 3,
  kConstant = 4,
  kMean = 5,
  kHeight = 6,
  kCentreDistance = 7,
  kCameraDistance = 8,
};

struct SizeSettings {
  Float32 pointSize;
  Int32 mode;
  Bool invert;
  Float greyLow, greyHigh;
  Float smallest, largest;
};

// The view draws whole pixel sizes: the point size is rounded up.
SizeSettings ReadSizeSettings(const BaseContainer& data) {
  return {ToSingle(std::ceil(data.GetFloat(objparam::kPointSize))),
          data.GetInt32(objparam::kSizeMode),
          data.GetBool(objparam::kInvertSizeWeight),
          0.5 + 0.5 * data.GetFloat(objparam::kGreyClipLow),
          0.5 + 0.5 * data.GetFloat(objparam::kGreyClipHigh),
          data.GetFloat(objparam::kMinPointSize),
          data.GetFloat(objparam::kMaxPointSize)};
}

Bool InGreyBand(const SizeSettings& s, const Vector32& colour) {
  if (s.greyLow == s.greyHigh) return false;
  for (int channel = 0; channel < 3; ++channel) {
    const Float value = colour[channel];
    if (value >= s.greyLow && value <= s.greyHigh) return true;
  }
  return false;
}

Float SizeWeight(Int32 mode, const Vector32& colour, const Vector& local, const Vector& camera,
                 const EffectFrame& frame) {
  switch (mode) {
    case kRed:
      return colour.x;
    case kGreen:
      return colour.y;
    case kBlue:
      return colour.z;
    case kMean:
      return static_cast<Float>(colour.x + colour.y + colour.z) * 0.33333333;
    case kHeight:
      return frame.HeightWeight(local);
    case kCentreDistance:
      return frame.CentreWeight(local);
    case kCameraDistance:
      // Not limited: points beyond the radius get a negative weight and are hidden, as in the view.
      return 1.0 - frame.RadiusRatio(camera, local);
    default:
      return 1.0;
  }
}

// The size bounds narrow the size of a shown point but never hide it, as the view shows it whatever
// its size; a size of 0 or below (or no number) hides the point, as in the view.
Float32 KeepShownSize(Float32 size, const SizeSettings& s) {
  if (!(size > 0.0f)) return 0.0f;
  Float bounded = size;
  if (s.largest > 0.0) bounded = std::min(bounded, s.largest);
  bounded = std::max(bounded, s.smallest);
  const Float32 kept = ToSingle(bounded);
  return kept > 0.0f ? kept : size;
}

}  // namespace

Bool ComputePointSizes(const BaseObject* object, Int count, const Vector* positions, const Vector32* colours,
                       Float32* sizes, const BaseObject* camera, const BoundingBox* box, BaseThread* thread,
                       Int step, Bool clipTests) {
  if (!object) return false;
  const EffectFrame frame = ReadEffectFrame(*object, box);
  const SizeSettings settings = ReadSizeSettings(*frame.settings);
  const Vector cameraPosition = camera ? frame.toObject * camera->GetMg().off : frame.centre;

  for (Int i = 0; i < count; i += ElementStride(step)) {
    if (BreakRequested(thread, i)) return false;
    sizes[i] = 0.0f;
    if (InGreyBand(settings, colours[i])) continue;
    const Vector local = frame.toObject * positions[i];
    if (clipTests && frame.HiddenByLimits(local)) continue;
    Float weight = SizeWeight(settings.mode, colours[i], local, cameraPosition, frame);
    if (settings.invert) weight = 1.0 - weight;
    sizes[i] = KeepShownSize(ToSingle(weight * settings.pointSize), settings);
  }
  return true;
}
