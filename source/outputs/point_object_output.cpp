// Output mode 1: a polygon object that holds the points shown (and no polygons) with their colours
// in a vertex-colour tag.
#include "object/color_transformers.h"
#include "outputs/output_generators.h"
#include "outputs/output_status.h"
#include "outputs/requested_points.h"

namespace {
// The node messages that tell a new point object its points and its data changed.
constexpr Int32 kGeometryMessages[] = {7, 5};
}  // namespace

BaseObject* MakeVertexColorPointObject(const OutputArguments& args) {
  const Int32 step = ColorTransformers::GetDecimationStep(&args.object);
  const RequestedPositions positions(args.object, step);
  if (positions.Count() == 0) return nullptr;
  PolygonObject* const points = PolygonObject::Alloc(positions.Count(), 0);
  if (!points) {
    ReportNoMemory(positions.Count(), "points");
    return nullptr;
  }
  Vector* const out = points->GetPointW();
  if (!out) {
    BaseObject* op = points;
    BaseObject::Free(op);
    return nullptr;
  }
  for (Int i = 0; i < positions.Count(); ++i)
    out[i] = positions[i];
  RequestedColourVectors colours(args.object, step);
  if (colours.Count() != 0 && colours.Count() == positions.Count())
    AddVertexColorTag(args.record, points, colours.Data());
  for (const Int32 message : kGeometryMessages)
    points->Message(message);
  return points;
}
