/*
 * Computes each point's displayed colour on the CPU. The settings pick a value per point (a
 * channel, the channel mean, or a height, centre or camera weight). That value is optionally
 * reversed and mapped through a render-prepared copy of the gradient. Contrast, gamma and
 * brightness then correct each channel. The gradient copy lives only for the call and is released
 * on return.
 */
#include <cmath>
#include <memory>
#include <optional>

#include "effects/active_camera.h"
#include "effects/effect_frame.h"
#include "effects/point_effects.h"
#include "object/object_parameters.h"

namespace {

enum ColourMode : Int32 {
  kOwnColour = 0,
  kRed = 1,
  kGreen = 2,
  kBlue = 3,
  kMean = 4,
  kMeanToo = 5,
  kHeight = 6,
  kCentreDistance = 7,
  kCameraDistance = 8,
};

struct ColourSettings {
  Int32 mode;
  Bool reverse;  // the gradient runs from 1 to 0
  Float contrast, brightness, gamma;
};

// Contrast and brightness are stored as offsets from neutral, so a stored 0 becomes the factor 1,
// which the corrections skip.
ColourSettings ReadColourSettings(const BaseContainer& data) {
  return {data.GetInt32(objparam::kColorMode), !data.GetBool(objparam::kGradientReversed),
          data.GetFloat(objparam::kContrast) + 1.0, data.GetFloat(objparam::kBrightness) + 1.0,
          data.GetFloat(objparam::kGamma)};
}

// A copy of the object's gradient prepared for rendering, so that the preparation stays with this call;
// none where the colours are not taken through it.
class PreparedGradient {
 public:
  // Only modes that feed a value through the gradient prepare it. FreeRender runs in the
  // destructor only when InitRender succeeded.
  PreparedGradient(const BaseContainer& data, BaseDocument* document, Bool needed) {
    if (!needed) return;
    const CustomDataType* stored = data.GetCustomDataType(objparam::kGradient, CUSTOMDATATYPE_GRADIENT);
    if (!stored) return;
    std::unique_ptr<CustomDataType> copy = stored->Clone();
    gradient_.reset(static_cast<Gradient*>(copy.release()));
    ready_ = gradient_->InitRender(InitRenderStruct(document));
  }
  ~PreparedGradient() {
    if (ready_) gradient_->FreeRender();
  }
  PreparedGradient(const PreparedGradient&) = delete;
  PreparedGradient& operator=(const PreparedGradient&) = delete;

  // The gradient's colour at the value, or the grey of the value without a ready gradient.
  Vector ColourAt(Float value) const { return ready_ ? gradient_->CalcGradientPixel(value) : Vector(value); }

 private:
  std::unique_ptr<Gradient> gradient_;
  Bool ready_ = false;
};

Float ColourValue(Int32 mode, const Vector& colour, const Vector& local, const Vector& camera,
                  const EffectFrame& frame) {
  switch (mode) {
    case kRed:
      return colour.x;
    case kGreen:
      return colour.y;
    case kBlue:
      return colour.z;
    case kMean:
    case kMeanToo:
      // Modes 4 and 5 both take the channel mean: the colour (0.3, 0.6, 0.9) gives 0.6.
      return (colour.x + colour.y + colour.z) / 3.0;
    case kHeight:
      return frame.HeightWeight(local);
    case kCentreDistance:
      return frame.CentreWeight(local);
    case kCameraDistance:
      // The camera's distance over the clip radius, clamped, measured in object space like the
      // centre weight.
      return 1.0 - ClampUnit(frame.RadiusRatio(camera, local));
    default:
      return 0.0;
  }
}

Float CorrectChannel(Float x, const ColourSettings& s) {
  // Contrast pivots at 0.5: factor 2 turns 0.75 into 1 and 0.25 into 0. Gamma then bends the
  // value, brightness scales it, and the result is clamped to [0, 1].
  if (s.contrast != 1.0) x = ClampUnit((x - 0.5) * s.contrast + 0.5);
  if (s.gamma != 1.0) x = std::pow(x, 1.0 / s.gamma);
  if (s.brightness != 1.0) x *= s.brightness;
  return ClampUnit(x);
}

}  // namespace

Bool ComputePointColors(const BaseObject* object, Int count, const Vector* positions, Vector32* colours,
                        const BoundingBox* box, BaseThread* thread, Int step) {
  if (!object) return false;
  BaseDocument* document = object->GetDocument();
  if (!document) return false;
  const EffectFrame frame = ReadEffectFrame(*object, box);
  const ColourSettings settings = ReadColourSettings(*frame.settings);
  const std::optional<Vector> camera = ActiveCameraPosition(*document);
  // Without a camera the distance is measured from the falloff centre, so camera mode then gives
  // the same value as centre mode.
  const Vector cameraPosition = camera ? frame.toObject * *camera : frame.centre;
  // Modes 1 to 8 take a value through the gradient; mode 0 and unknown modes keep the point's own
  // colour and only correct it.
  const Bool usesValue = settings.mode >= kRed && settings.mode <= kCameraDistance;
  const PreparedGradient gradient(*frame.settings, document, usesValue);

  // With step 3, only indices 0, 3, 6 and so on change. A break returns false with the earlier
  // points already written.
  for (Int i = 0; i < count; i += ElementStride(step)) {
    if (BreakRequested(thread, i)) return false;
    Vector colour(colours[i]);
    if (usesValue) {
      Float value = ColourValue(settings.mode, colour, frame.toObject * positions[i], cameraPosition, frame);
      // Reversing flips the clamped value, so 0.2 becomes 0.8.
      if (settings.reverse) value = 1.0 - ClampUnit(value);
      colour = gradient.ColourAt(value);
    }
    for (int channel = 0; channel < 3; ++channel)
      colour[channel] = CorrectChannel(colour[channel], settings);
    colours[i] = Vector32(colour);
  }
  return true;
}
