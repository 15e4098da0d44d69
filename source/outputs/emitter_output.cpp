// Output mode 5: the external particle plug-in's emitter, first child of the object, with one
// particle per point shown.
#include "object/color_transformers.h"
#include "outputs/earlier_outputs.h"
#include "outputs/output_generators.h"
#include "outputs/requested_points.h"

namespace {

enum : Int32 {
  kEmitterEmission = 10080,
  kEmitterCount = 10020,
  kEmitterSwitch10175 = 10175,
  kEmitterSwitch10435 = 10435,
};
constexpr Int32 kEndlessLife = 99999;
constexpr Float kRadiusPerPointSize = 0.2;

// An emitter the object made is linked, so that leaving mode 5 removes it and not an emitter the
// user put there. The link is written into the container: it changes no output, so it asks for no
// new build.
BaseObject* ChildEmitter(BaseObject& object) {
  BaseObject* const first = object.GetDown();
  if (first && first->GetType() == ID_XPEMITTER) return first;
  BaseObject* const emitter = BaseObject::Alloc(ID_XPEMITTER);
  if (!emitter) return nullptr;
  emitter->InsertUnder(&object);
  object.GetDataInstance()->SetContainer(kMadeLinks, WithMadeLink(object, kMadeEmitter, emitter));
  return emitter;
}

}  // namespace

// Every point shown becomes one particle, placed in world space, coloured with its linear colour.
BaseObject* MakeXpOutput(const OutputArguments& args) {
  const Int32 step = ColorTransformers::GetDecimationStep(&args.object);
  const RequestedPositions positions(args.object, step);
  if (positions.Count() == 0) return nullptr;
  const RequestedColourVectors colours(args.object, step);
  if (colours.Count() != positions.Count()) return nullptr;
  BaseObject* const emitter = ChildEmitter(args.object);
  if (!emitter) return nullptr;
  const Int32 count = positions.Count();
  BaseContainer& settings = *emitter->GetDataInstance();
  settings.SetInt32(kEmitterEmission, 0);
  settings.SetInt32(kEmitterCount, count);
  settings.SetBool(kEmitterSwitch10175, false);
  settings.SetBool(kEmitterSwitch10435, true);
  if (BaseDocument* doc = args.hh ? args.hh->GetDocument() : nullptr; doc && doc->GetTime().Get() == 0.0)
    doc->SetTime(BaseTime(1.0 / static_cast<Float>(doc->GetFps())));
  if (!XpPrepareParticles(emitter, count) || !XpSetParticleCount(emitter, count)) {
    GePrint("cant set xp count");
    return nullptr;
  }
  const Matrix mg = args.object.GetMg();
  Int i = 0;
  for (XpParticle* particle = XpGetFirstParticle(emitter); particle && i < count;
       particle = XpGetNextParticle(particle), ++i) {
    XpSetParticlePosition(particle, mg * positions[i]);
    XpSetParticleColor(particle, colours[i]);
    XpSetParticleVelocity(particle, Vector());
    XpSetParticleLife(particle, kEndlessLife);
    XpSetParticleValue(particle, 0.0);
    XpSetParticleRadius(particle, args.pointSize * kRadiusPerPointSize);
  }
  return nullptr;
}

void RemoveXpOutput(BaseObject& object, BaseDocument* doc) {
  BaseObject* emitter = MadeChild(object, kMadeEmitter, ID_XPEMITTER, doc);
  ForgetMadeLink(object, kMadeEmitter);
  if (emitter) BaseObject::Free(emitter);
}
