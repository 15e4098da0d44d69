/*
 * Fills a new object's container with its defaults. The plain table from object_parameters.h is
 * written first, followed by the gradient, the display curve and the 32 class entries, which need
 * host custom data or the host's random generator.
 */
#include "object/object_parameters.h"

#include <memory>

namespace {

// This deleter releases the host's gradient and spline data through their own Free when the
// pointer leaves scope, including on the early returns.
template <typename CustomData>
struct HostCustomDataFree {
  void operator()(CustomData* data) const { CustomData::Free(data); }
};
template <typename CustomData>
using HostCustomDataPtr = std::unique_ptr<CustomData, HostCustomDataFree<CustomData>>;

void WriteTableDefaults(BaseContainer& data) {
  for (const ParameterDefault& entry : kParameterDefaults) {
    // The variant's active type chooses the GeData constructor, so each id is stored as the type
    // written in the table: Int32{2} is stored as an integer, while 2.0 would be stored as a
    // float.
    std::visit([&](const auto& value) { data.SetData(entry.id, GeData(value)); }, entry.value);
  }
}

GradientKnot MakeGradientKnot(Float position, const Vector& colour) {
  GradientKnot knot;
  knot.pos = position;
  knot.col = colour;
  knot.brightness = 1.0;
  knot.bias = 0.5;
  knot.interpolation = INTERPOLATION_SMOOTH;
  return knot;
}

void WriteDefaultGradient(BaseContainer& data) {
  const HostCustomDataPtr<Gradient> gradient(Gradient::Alloc());
  if (!gradient) return;
  // The gradient runs from a dark blue-grey at 0 to white at 1.
  gradient->InsertKnot(MakeGradientKnot(0.0, Vector(0.21619, 0.21619, 0.35938)));
  gradient->InsertKnot(MakeGradientKnot(1.0, Vector(1, 1, 1)));
  data.SetData(objparam::kGradient, GeData(CUSTOMDATATYPE_GRADIENT, *gradient));
}

void WriteDefaultCurve(BaseContainer& data) {
  const HostCustomDataPtr<SplineData> curve(SplineData::Alloc());
  if (!curve) return;
  // The curve is V-shaped: 1 at both ends and 0 in the middle.
  curve->InsertKnot(0.0, 1.0, INTERPOLATION_SMOOTH);
  curve->InsertKnot(0.5, 0.0, INTERPOLATION_SMOOTH);
  curve->InsertKnot(1.0, 1.0, INTERPOLATION_SMOOTH);
  data.SetData(objparam::kDisplayCurve, GeData(CUSTOMDATATYPE_SPLINE, *curve));
}

// The class colours come from the host's generator with a fixed seed, so that every new object
// shows the same colours.
void WriteDefaultClasses(BaseContainer& data) {
  Random random;
  random.Init(333);
  // One value is drawn and dropped before the loop, so class 0 takes the second, third and fourth
  // values.
  random.Get01();
  for (Int32 i = 0; i < objparam::kClassCount; ++i) {
    const Float a = random.Get01();
    const Float b = random.Get01();
    const Float c = random.GetG01();
    data.SetBool(objparam::kClassShownFirst + i, true);
    // The three draws are used in reverse order, so the GetG01 draw becomes the red component and
    // the first draw the blue one.
    data.SetVector(objparam::kClassColourFirst + i, Vector(c, b, a));
  }
}

}  // namespace

void WriteParameterDefaults(BaseContainer& data) {
  WriteTableDefaults(data);
  WriteDefaultGradient(data);
  WriteDefaultCurve(data);
  WriteDefaultClasses(data);
}
