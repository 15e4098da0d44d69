// The scan itself: the render threads take the scanner's rays one by one inside their first
// volumetric samples and trace each through the scene's surfaces.
#include <algorithm>
#include <cmath>

#include "scanner/quellmark.h"

namespace {

// Ray kinds whose samples the scanner leaves alone.
constexpr RAYBIT kSecondaryRays = RAYBIT::REFLECTION | RAYBIT::TRANSPARENCY | RAYBIT::GI | RAYBIT::AO;

// How many rays a render thread takes from the store at a time: few enough that the threads finish
// together, enough that they seldom meet at the store's lock.
constexpr Int64 kRaysPerRun = 64;

// Hits nearer than this to the previous one of the same ray are the same surface met again: the
// tracer's single-precision coordinates place a point only to about a ten-millionth of its distance
// from the scene's origin, and of the distance travelled.
constexpr Float kSameSurfaceFraction = 1e-6;
// The most polygons met one after another at one point (the polygons around a vertex) before the ray
// is given up.
constexpr Int32 kMostRepeats = 64;

Float SameSurfaceTolerance(Float distance, const Vector& point) {
  return kSameSurfaceFraction *
         std::max({1.0, distance, std::abs(point.x), std::abs(point.y), std::abs(point.z)});
}

enum ColourMode : Int32 { kNormal = 1, kUvw = 2, kIncidence = 3, kShadedByIncidence = 4 };
enum FaceMode : Int32 { kBothSides = 0, kFacingSides = 1, kBackSides = 2 };

Vector Clamped(const Vector& v) {
  return {std::clamp(v.x, 0.0, 1.0), std::clamp(v.y, 0.0, 1.0), std::clamp(v.z, 0.0, 1.0)};
}

Bool Keeps(Int32 faceMode, Bool facing) {
  switch (faceMode) {
    case kBothSides:
      return true;
    case kFacingSides:
      return facing;
    case kBackSides:
      return !facing;
    default:
      return false;
  }
}

// The colour a hit keeps, by the scan's colour mode (before clamping).
Vector HitColour(const VolumeData& vd, Int32 colourMode, const SurfaceIntersection& si, const Vector& surface,
                 const Vector& normal, const Vector& direction) {
  const Float incidence = std::abs(Dot(normal, direction));
  switch (colourMode) {
    case kNormal:
      return normal;
    case kUvw: {
      const RayObject* const object = vd.GetObj(si.hitid.GetObjectIndex());
      if (object && object->texcnt > 0 && object->texture)
        return vd.GetPointUVW(object->texture[0], si.hitid, si.p);
      return surface;
    }
    case kIncidence:
      return Vector(incidence);
    case kShadedByIncidence:
      return surface * incidence;
    default:
      return surface;
  }
}

}  // namespace

void Quellmark::CalcVolumetric(BaseVideoPost* /*node*/, VolumeData* vd) {
  if (!vd) return;
  vd->trans = Vector(1.0);
  if (GetMode() == 0 || (vd->raybits & kSecondaryRays) != RAYBIT::NONE) return;
  Int32 reported = -1;
  ScanRayRun run;
  while (TakeScanRayRun(rays_, kRaysPerRun, run)) {
    for (Int64 k = 0; k < run.count; ++k) {
      const Float32 share = static_cast<Float32>(run.first + k + 1) / static_cast<Float32>(rays_.rayCount);
      const auto percent = static_cast<Int32>(share * 100.0f);
      if (percent != reported) {
        reported = percent;
        ReportScanProgress(*vd, percent);
      }
      TraceScanRay(*vd, run, run.rays[k]);
    }
  }
  FinishScan(*vd);
}

void Quellmark::ReportScanProgress(const VolumeData& vd, Int32 percent) {
  const std::lock_guard<std::mutex> lock(statusLock_);
  if (GetMode() == 0) return;
  vd.StatusSetBar(percent * 0.01);
  vd.StatusSetText(statusText_);
}

void Quellmark::FinishScan(const VolumeData& vd) {
  const std::lock_guard<std::mutex> lock(statusLock_);
  Int32 running = GetMode();
  // Only the first thread to find the rays used up ends the render.
  if (running == 0 || !mode_.compare_exchange_strong(running, 0)) return;
  vd.SkipRenderProcess();
  vd.StatusSetBar(1.0);
  vd.StatusSetText(finishedText_);
}

void Quellmark::TraceScanRay(const VolumeData& vd, ScanRayRun& run, ScanRay& scanRay) {
  Ray ray;
  ray.p = scanRay.origin;
  ray.v = scanRay.direction;
  SurfaceIntersection si;
  if (!vd.TraceGeometry(&ray, range_, RayHitID(), &si)) return;
  Float previous = -1.0;  // distance of the surface met before, none yet
  Int32 repeats = 0;
  for (Int32 i = 0; si.hitid && i < maxHits_;) {
    const Float distance = (si.p - scanRay.origin).GetLength();
    const Bool sameSurface = previous >= 0.0 && distance - previous <= SameSurfaceTolerance(distance, si.p);
    if (sameSurface) {
      // The next polygon of an edge or corner the ray passed through: the point is the one stored.
      // Traced on from a little beyond it, so that neither polygon is met there again.
      if (++repeats > kMostRepeats) return;
      ray.p = scanRay.origin + scanRay.direction * (previous + 2.0 * SameSurfaceTolerance(distance, si.p));
      const Float left = range_ - (previous + 2.0 * SameSurfaceTolerance(distance, si.p));
      if (!(left > 0.0) || !IsTraceable(ray.p) || !vd.TraceGeometry(&ray, left, RayHitID(), &si)) return;
      continue;
    }
    repeats = 0;
    SurfaceData surface;
    vd.GetSurfaceData(&surface, 0, false, false, false, &ray, si);
    const Vector normal = surface.bumpn;
    if (Keeps(faceMode_, Dot(normal, scanRay.direction) <= 0.0)) {
      const Vector colour =
          Clamped(HitColour(vd, colourMode_, si, Clamped(surface.col), normal, scanRay.direction));
      StoreScanHit(rays_, run, scanRay, maxHits_, {distance, normal, Vector32(colour)}, si.p);
    }
    ++i;
    previous = distance;
    // On through the surface, with what is left of the range.
    const Float left = range_ - distance;
    if (!(left > 0.0) || !IsTraceable(si.p)) return;
    ray.p = si.p;
    const RayHitID passed = si.hitid;
    if (!vd.TraceGeometry(&ray, left, passed, &si)) return;
  }
}
