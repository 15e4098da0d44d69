// Output mode 6: a linear spline through the points of all layers, cut into segments where the
// points jump or their lowest class bit changes.
#include "object/object_parameters.h"
#include "outputs/output_generators.h"
#include "outputs/output_status.h"
#include "points/layer_samplers.h"
#include "store/cloud_record.h"

namespace {
constexpr Int kReservedSegments = 16384;
// The node message that tells a new spline its data changed.
constexpr Int32 kUpdateMessage = 5;
}  // namespace

BaseObject* MakeSplineOutput(const OutputArguments& args) {
  if (args.shown <= 0) return nullptr;
  SplineObject* const spline = SplineObject::Alloc(args.shown, SPLINETYPE::LINEAR);
  if (!spline) {
    ReportNoMemory(args.shown, "spline points");
    return nullptr;
  }
  BaseObject* made = spline;
  Vector* const points = spline->GetPointW();
  maxon::BaseArray<Segment> segments;
  if (!points || !segments.EnsureCapacity(kReservedSegments)) {
    ReportNoMemory(points ? kReservedSegments : args.shown, points ? "spline segments" : "spline points");
    BaseObject::Free(made);
    return nullptr;
  }
  // The layers placed as the point requests place them: their extents for the object's size.
  for (CacheSet& set : args.record.sets) {
    for (CacheLayer& layer : set.layers)
      ComputeLayerExtents(layer.settings, args.size);
  }
  BoundingBox layerBoxes;
  const Float gap = args.object.GetDataInstance()->GetFloat(objparam::kSplineGap);
  const Int32 written = SampleLayersForSpline(args.record, points, args.shown, segments, layerBoxes, gap);
  // The object's box is what the spline holds, so that the view frames the spline.
  args.box.Reset();
  for (Int32 i = 0; i < written; ++i)
    args.box.Grow(points[i]);
  if (written == 0 || (written < args.shown && !spline->ResizeObject(written))) {
    BaseObject::Free(made);
    return nullptr;
  }
  if (segments.GetCount() > 1) {
    const auto segmentCount = static_cast<Int32>(segments.GetCount());
    auto* const tag = spline->MakeVariableTag(Tsegment, segmentCount);
    if (!tag) {
      ReportNoMemory(segmentCount, "spline segments");
      BaseObject::Free(made);
      return nullptr;
    }
    auto* const entries = static_cast<Segment*>(tag->GetDataAddressW());
    for (Int i = 0; entries && i < segmentCount; ++i)
      entries[i] = segments[i];
  }
  spline->Message(kUpdateMessage);
  return spline;
}
