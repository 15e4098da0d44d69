// Output mode 3: a hair object with one short guide per point shown.
#include "object/color_transformers.h"
#include "outputs/output_generators.h"
#include "outputs/output_status.h"
#include "outputs/requested_points.h"

namespace {

constexpr Float kGuideLength = 0.01;

BaseObject* CouldNotCreateHair(HairObject* hair) {
  GePrint("could not create hair");
  BaseObject* op = hair;
  BaseObject::Free(op);
  return nullptr;
}

}  // namespace

// The guides are the points a position request hands out, in its order, so that guide g is the
// point whose colour the hair shader's colour request (same step) hands out as colour g. Positions
// come in the clip frame already and stay in the object's space: the host places the cache with the
// object's matrix, as it does the instances of mode 7.
BaseObject* MakeHairOutput(const OutputArguments& args) {
  if (args.shown <= 0) return nullptr;
  const RequestedPositions positions(args.object, ColorTransformers::GetDecimationStep(&args.object));
  if (positions.Count() == 0) return CouldNotCreateHair(nullptr);
  HairObject* const hair = HairObject::Alloc();
  if (!hair) return CouldNotCreateHair(nullptr);
  BaseDocument* const doc = args.hh ? args.hh->GetDocument() : nullptr;
  if (!hair->Lock(doc, args.hh ? args.hh->GetThread() : nullptr, false, 0)) return CouldNotCreateHair(hair);
  HairGuides* const guides = HairGuides::Alloc(positions.Count(), 1);
  if (!guides) {
    ReportNoMemory(positions.Count(), "hair guides");
    return CouldNotCreateHair(hair);
  }
  hair->SetGuides(guides, false);
  Vector* const points = guides->GetPoints();
  for (Int i = 0; i < positions.Count(); ++i) {
    const Vector& root = positions[i];
    points[2 * i] = root;
    points[2 * i + 1] = root + Vector(0.0, kGuideLength, 0.0);
  }
  hair->Unlock();
  if (args.object.CopyTagsTo(hair, 1, 0, 0, nullptr))
    hair->Execute(doc, nullptr, 0, EXECUTIONFLAGS::EXPRESSION);
  hair->SetEditorMode(MODE_OFF);
  return hair;
}
