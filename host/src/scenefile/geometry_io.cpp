/*
 * Writes and reads the points and polygons of point objects on a HyperFile as two Int32 counts
 * followed by typed arrays. WriteGeometry and ReadGeometry keep the same order: point count,
 * polygon count, point array, then the polygon array only for polygon objects. Objects that are
 * not point objects are passed over on both sides. Counts are held low enough that a count times
 * the values per element still fits in Int32.
 */
#include "scenefile/geometry_io.h"

#include <limits>

namespace hostinternal {

namespace {
// Points go as three Float64 each, polygons as four Int32 each.
constexpr Int32 kPointValues = 3;
constexpr Int32 kPolygonValues = 4;
static_assert(sizeof(Vector) == kPointValues * sizeof(Float64) &&
              sizeof(CPolygon) == kPolygonValues * sizeof(Int32));
// 2147483647 / 3 = 715827882 points, so count * kPointValues in the helpers cannot overflow Int32.
constexpr Int32 kMostPoints = std::numeric_limits<Int32>::max() / kPointValues;
constexpr Int32 kMostPolygons = std::numeric_limits<Int32>::max() / kPolygonValues;

Bool WritePoints(HyperFile& hf, const Vector* points, Int32 count) {
  // The array is counted in Float64 values, not points: 10 points go as 30 values.
  return hf.WriteArray(points, HYPERFILEARRAY::LREAL, sizeof(Float64), count * kPointValues);
}
Bool WritePolygons(HyperFile& hf, const CPolygon* polygons, Int32 count) {
  return hf.WriteArray(polygons, HYPERFILEARRAY::LONG, sizeof(Int32), count * kPolygonValues);
}
Bool ReadPoints(HyperFile& hf, Vector* points, Int32 count) {
  return hf.ReadArray(points, HYPERFILEARRAY::LREAL, sizeof(Float64), count * kPointValues);
}
Bool ReadPolygons(HyperFile& hf, CPolygon* polygons, Int32 count) {
  return hf.ReadArray(polygons, HYPERFILEARRAY::LONG, sizeof(Int32), count * kPolygonValues);
}
}  // namespace

Bool WriteGeometry(HyperFile& hf, const BaseObject& op) {
  const auto* points = dynamic_cast<const PointObject*>(&op);
  if (!points) return true;
  const auto* polygons = dynamic_cast<const PolygonObject*>(&op);
  const Int32 pointCount = points->GetPointCount();
  const Int32 polygonCount = polygons ? polygons->GetPolygonCount() : 0;
  // Fails before anything is written, so the stream holds no partial geometry.
  if (pointCount > kMostPoints || polygonCount > kMostPolygons) return false;
  return hf.WriteInt32(pointCount) && hf.WriteInt32(polygonCount) &&
         WritePoints(hf, points->GetPointR(), pointCount) &&
         (!polygons || WritePolygons(hf, polygons->GetPolygonR(), polygonCount));
}

Bool ReadGeometry(HyperFile& hf, BaseObject& op) {
  auto* points = dynamic_cast<PointObject*>(&op);
  HYPERFILEVALUE next = HYPERFILEVALUE::NONE;
  // With no further value in the stream, nothing is read and the object stays as it is.
  if (!points || !hf.PeekValue(&next) || next == HYPERFILEVALUE::NONE) return true;
  auto* polygons = dynamic_cast<PolygonObject*>(&op);
  Int32 pointCount = 0;
  Int32 polygonCount = 0;
  if (!hf.ReadInt32(&pointCount) || !hf.ReadInt32(&polygonCount)) return false;
  // Counts are checked against the bytes left before anything is made for them.
  const Int64 needed =
      Int64(pointCount) * Int64(sizeof(Vector)) + Int64(polygonCount) * Int64(sizeof(CPolygon));
  // For example, 1000 points and 500 polygons need at least 1000 * 24 + 500 * 16 = 32000 bytes.
  // That is a lower bound, because the tags and array heads add more.
  if (pointCount < 0 || polygonCount < 0 || pointCount > kMostPoints || polygonCount > kMostPolygons ||
      (!polygons && polygonCount != 0) || needed > hf.GetRemaining())
    return false;
  // The object is sized first, so that GetPointW and GetPolygonW point at room for exactly the
  // counts read.
  if (polygons ? !polygons->ResizeObject(pointCount, polygonCount) : !points->ResizeObject(pointCount))
    return false;
  return ReadPoints(hf, points->GetPointW(), pointCount) &&
         (!polygons || ReadPolygons(hf, polygons->GetPolygonW(), polygonCount));
}

}  // namespace hostinternal
