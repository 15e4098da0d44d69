#include "render/splat_composite.h"

#include <algorithm>
#include <cmath>

#include "effects/point_effects.h"
#include "geometry/finite.h"
#include "render/splat_shape.h"
#include "render/splat_sort.h"

namespace {

// Where a ray without end is placed: far enough for the projection to settle on its pixel.
constexpr Float64 kFarAlongRay = 1e9;

constexpr Int32 kSkippedRays = kRayBitReflection | kRayBitGi | kRayBitSss | kRayBitAo;

Float64 Clamp01(Float64 v) {
  return std::clamp(v, 0.0, 1.0);
}

// Sorts the cell's list once; answers how many splats it holds.
UInt32 SortedCount(PixelCell& cell, const SplatRecord* splats) {
  const UInt32 count = cell.count.load(std::memory_order_relaxed);
  maxon::ScopedLock held(cell.lock);
  if (!cell.sorted && count != 0) {
    if (count > 1) {
      SortList order(splats);
      order.Sort(cell.list, count, sizeof(UInt32));
    }
    cell.sorted = 1;
  }
  return count;
}

// The walk over one pixel's splats for one sample.
class SampleWalk {
 public:
  SampleWalk(const SplatFrame& frame, const SplatSample& sample, const Vector& screen,
             const SplatIllumination* illumination)
      : frame_(frame), sample_(sample), screen_(screen), illumination_(illumination) {
    const Float64 length = sample.direction.GetLength();
    unitDirection_ = length > 0.0 ? sample.direction / length : Vector();
  }

  // Adds one splat; false once nothing behind it can show.
  Bool Add(const SplatRecord& splat) {
    // Its place on the screen and its depth are those the preparation projected this frame.
    const Float64 dx = splat.screenX - screen_.x, dy = splat.screenY - screen_.y;
    const Float64 radius = splat.size * 0.5 * frame_.footprintScale;
    const Float64 d2 = dx * dx + dy * dy;
    if (!(d2 < radius * radius)) return true;
    // The splat must lie on the part of the ray that the sample covers, measured like the ray.
    const Float64 along = Dot(splat.position - sample_.origin, unitDirection_);
    if (along < 0.0 || along >= sample_.distance) return true;
    if (splat.descriptor >= frame_.descriptorCount) return true;
    const Float64 depth = splat.depth;
    if (!InFrontOfCamera(frame_.camera, depth) || frame_.camera.Clips(depth)) return true;
    const ObjectRenderDescriptor& desc = frame_.descriptors[splat.descriptor];
    if (desc.occlusion && depth > screen_.z) return true;
    const Float64 d = std::sqrt(d2);

    Float64 shape = 1.0;
    if (desc.cornerCount != 0 && !PointInShapePolygon(dx, dy, radius, desc.corners.data(), desc.cornerCount))
      shape = 0.0;
    Vector colour = Vector(splat.red, splat.green, splat.blue) / 65535.0;
    Float64 outlineFactor = 1.0;
    if (d / radius >= desc.outline) {
      colour = Vector();
      outlineFactor = 1.0 - desc.outline;
    }
    Float64 edge = splat.edge / 65535.0;
    Float64 fade = splat.fade / 65535.0;
    Float64 z = depth;
    if (desc.shading != 0 && !Shade(splat, desc, radius, outlineFactor, colour, z)) return true;

    if (shape != 0.0) {
      if (desc.distanceRamp != 0.0) {
        const Float64 w = LinearStep(0.0, desc.distanceRamp, z);
        edge = (edge - 1.0) * w + 1.0;
        fade = fade * w;
      }
      if (desc.softDistance != 0.0) edge += 1.0 - LinearStep(0.0, desc.softDistance, screen_.z - z);
      Float64 radial = 1.0;
      if (fade != 0.0) {
        const Float64 t = fade * radius;
        const Float64 x = radius == t ? 0.0 : (d - t) / (radius - t);
        radial = 1.0 - Clamp01(x);
      }
      const Float64 edgeFactor = edge == 0.0 ? 1.0 : 1.0 - Clamp01(edge);
      shape = edgeFactor * radial;
    }
    const Float64 a = Clamp01(shape * transmittance_);
    colour_ += Vector(light_.x * colour.x, light_.y * colour.y, light_.z * colour.z) * a;
    transmittance_ -= shape * transmittance_;
    return transmittance_ > 0.0;
  }

  SplatSampleResult Result() const { return {true, colour_, Clamp01(transmittance_)}; }

 private:
  // Shades the splat as a sphere; false when the ray misses it.
  Bool Shade(const SplatRecord& splat, const ObjectRenderDescriptor& desc, Float64 radius,
             Float64 outlineFactor, Vector& colour, Float64& z) {
    const Float64 pw = frame_.PixelWidthAt(splat.depth);
    const Float64 scale = pw * radius == 0.0 ? 1.0 : pw;
    SphereHit hit;
    if (!RaySphereHit(sample_.direction, sample_.origin, splat.position, radius * scale * outlineFactor, hit))
      return false;
    z = hit.distance;
    if (desc.shading == 1 && illumination_) {
      Vector diffuse(1.0), specular;
      illumination_->Illuminate(hit.point, hit.normal, sample_.direction, sample_.rayBits, diffuse, specular);
      colour += specular;
      light_ = diffuse;
    } else if (desc.shading == 2) {
      colour *= std::abs(Dot(hit.normal, sample_.direction));
    }
    return true;
  }

  const SplatFrame& frame_;
  const SplatSample& sample_;
  const Vector screen_;
  const SplatIllumination* illumination_;
  Vector unitDirection_;
  Float64 transmittance_ = 1.0;
  Vector colour_;
  Vector light_{1.0, 1.0, 1.0};
};

}  // namespace

SplatSampleResult CompositeSample(SplatFrame& frame, const SplatSample& sample,
                                  const SplatIllumination* illumination) {
  if (!frame.ready || (sample.rayBits & kSkippedRays)) return SplatSampleResult{};
  const SplatSampleResult nothing{true, Vector(), 1.0};
  // A ray that reaches nowhere is placed by a point far along it; it sees every splat on its way.
  const Bool ends = IsFinite(sample.point);
  const Float64 length = sample.direction.GetLength();
  const Vector far =
      length > 0.0 ? sample.origin + sample.direction * (kFarAlongRay / length) : sample.origin;
  const Vector screen = ProjectToScreen(frame.camera, ends ? sample.point : far);
  const Vector sampleScreen(screen.x, screen.y, ends ? screen.z : kMaxFloat);
  if (!(std::isfinite(screen.x) && std::isfinite(screen.y))) return nothing;
  // Truncated toward zero, so the half pixel left of column 0 still samples it.
  const auto ix = static_cast<Int64>(std::clamp(screen.x, -1.0, 2147483647.0));
  const auto iy = static_cast<Int64>(std::clamp(screen.y, -1.0, 2147483647.0));
  if (!frame.grid.HoldsSample(ix, iy)) return nothing;
  PixelCell& cell = frame.grid.At(ix, iy);
  const UInt32 count = SortedCount(cell, frame.splats);
  if (count == 0) return nothing;
  SampleWalk walk(frame, sample, sampleScreen, illumination);
  for (UInt32 k = 0; k < count; ++k) {
    const UInt32 index = cell.list[k];
    if (index >= frame.splatCount) continue;
    if (!walk.Add(frame.splats[index])) break;
  }
  return walk.Result();
}
