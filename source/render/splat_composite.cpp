#include "render/splat_composite.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

#include "effects/point_effects.h"
#include "geometry/finite.h"
#include "render/splat_shape.h"
#include "render/splat_sort.h"
#include "render/word_fraction.h"

namespace {

// Where a ray without end is placed: far enough for the projection to settle on its pixel.
constexpr Float64 kFarAlongRay = 1e9;

constexpr Int32 kSkippedRays = kRayBitReflection | kRayBitGi | kRayBitSss | kRayBitAo;

Float64 Clamp01(Float64 v) {
  return std::clamp(v, 0.0, 1.0);
}

// Sorts the cell's list once; answers how many splats it holds. The first sample sorts, the others
// wait until it is done; once sorted, a cell is read without waiting.
UInt32 SortedCount(PixelCell& cell, const SplatRecord* splats) {
  const UInt32 count = cell.count.load(std::memory_order_relaxed);
  if (count == 0 || cell.sorted.load(std::memory_order_acquire) == PixelCell::kSorted) return count;
  UChar state = PixelCell::kUnsorted;
  if (cell.sorted.compare_exchange_strong(state, PixelCell::kSorting, std::memory_order_acquire)) {
    SortByDepth(cell.list, count, splats);
    cell.sorted.store(PixelCell::kSorted, std::memory_order_release);
    return count;
  }
  while (cell.sorted.load(std::memory_order_acquire) != PixelCell::kSorted)
    std::this_thread::yield();
  return count;
}

// How far ahead in a pixel's list the walk asks for the splats' records, and how many entries it tests
// at a time before it composites those that cover the sample: the splats of a list lie anywhere in
// memory, and asking for them early lets the memory fetch several at once.
constexpr UInt32 kPrefetchAhead = 32;
constexpr UInt32 kBatch = 32;

// Where a splat lies from the sample on the screen, in pixels, and the square of that distance.
struct Reach {
  Float64 dx = 0.0, dy = 0.0, d2 = 0.0;
};

// What the edge word makes of a splat's opacity where no distance changes it: 1 for edge 0.
Float64 EdgeFactor(Float64 edge) {
  return edge == 0.0 ? 1.0 : 1.0 - Clamp01(edge);
}

Float64 EdgeFactorOfWord(UInt16 word) {
  return EdgeFactor(WordFraction(word));
}

// The fade from the fade radius (fade times the radius) out to the rim, at distance d from the centre.
Float64 RadialFactor(Float64 fade, Float64 radius, Float64 d) {
  if (fade == 0.0) return 1.0;
  const Float64 t = fade * radius;
  const Float64 x = radius == t ? 0.0 : (d - t) / (radius - t);
  return 1.0 - Clamp01(x);
}

// What a word makes, worked out again only when the word changes: the edge and fade words are those
// of the splats' objects.
template <Float64 (*Make)(UInt16)>
class LastWord {
 public:
  Float64 Of(UInt16 word) {
    if (word != word_) [[unlikely]] {
      word_ = word;
      value_ = Make(word);
    }
    return value_;
  }

 private:
  UInt16 word_ = 0;
  Float64 value_ = Make(0);
};

// What the walk reads of a splat's descriptor, looked up once for a run of splats that share it: a
// pixel's list holds splats of few objects, and those of one object mostly one after the other.
struct DescriptorLook {
  Int32 index = -1;                              // the descriptor looked at; -1 before the first
  const ObjectRenderDescriptor* desc = nullptr;  // null when the index lies beyond the descriptors
  Bool occlusion = false;
  // Round, flat and without distance ramp or soft distance: the opacity follows from the edge and
  // fade words and the distance from the centre alone.
  Bool plain = false;
  // An outline from the rim on: no sample nearer than the radius lies in it.
  Bool outlineFromRim = false;

  void Look(const SplatFrame& frame, UInt16 descriptor) {
    index = descriptor;
    desc = descriptor < frame.descriptorCount ? &frame.descriptors[descriptor] : nullptr;
    if (!desc) return;
    occlusion = desc->occlusion;
    plain = desc->cornerCount == 0 && desc->shading == 0 && desc->distanceRamp == 0.0 &&
            desc->softDistance == 0.0;
    outlineFromRim = desc->outline >= 1.0;
  }
};

// The walk over one pixel's splats for one sample.
class SampleWalk {
 public:
  SampleWalk(const SplatFrame& frame, const SplatSample& sample, const Vector& screen,
             const SplatIllumination* illumination)
      : frame_(frame), sample_(sample), screen_(screen), illumination_(illumination) {
    const Float64 length = sample.direction.GetLength();
    unitDirection_ = length > 0.0 ? sample.direction / length : Vector();
  }

  // Whether the splat's disc covers the sample, and where it lies from it.
  Bool Covers(const SplatRecord& splat, Reach& reach) const {
    // Its place on the screen, its size and its depth are those the preparation projected this frame;
    // a place too far out for single precision is projected again.
    if (splat.flags & kSplatScreenInDouble) [[unlikely]] {
      const Vector place = ProjectToScreen(frame_.camera, splat.position);
      reach.dx = place.x - screen_.x;
      reach.dy = place.y - screen_.y;
    } else {
      reach.dx = splat.screenX - screen_.x;
      reach.dy = splat.screenY - screen_.y;
    }
    reach.d2 = reach.dx * reach.dx + reach.dy * reach.dy;
    const Float64 radius = frame_.RadiusOf(splat.size);
    return reach.d2 < radius * radius;
  }

  // Adds one splat that covers the sample; false once nothing behind it can show.
  Bool Add(const SplatRecord& splat, const Reach& reach) {
    // The splat must lie on the part of the ray that the sample covers, measured like the ray.
    const Float64 along = Dot(splat.position - sample_.origin, unitDirection_);
    if (along < 0.0 || along >= sample_.distance) return true;
    if (splat.descriptor != look_.index) [[unlikely]]
      look_.Look(frame_, splat.descriptor);
    if (!look_.desc) return true;
    const Float64 depth = splat.depth;
    if (!InFrontOfCamera(frame_.camera, depth) || frame_.camera.Clips(depth)) return true;
    if (look_.occlusion && depth > screen_.z) return true;
    const Float64 radius = frame_.RadiusOf(splat.size);
    const Float64 d = std::sqrt(reach.d2);
    // The colour's fractions only where no outline blacks it out.
    const Bool black = InOutline(d, radius);
    Vector colour;
    if (!black) colour = Vector(WordFraction(splat.red), WordFraction(splat.green), WordFraction(splat.blue));
    if (look_.plain) [[likely]]
      return Blend(colour, edgeFactor_.Of(splat.edge) * RadialFactor(fade_.Of(splat.fade), radius, d));
    const ObjectRenderDescriptor& desc = *look_.desc;
    const Float64 outlineFactor = black ? 1.0 - desc.outline : 1.0;
    Float64 z = depth;
    if (desc.shading != 0 && !Shade(splat, desc, radius, outlineFactor, colour, z)) return true;
    if (desc.cornerCount != 0 &&
        !PointInShapePolygon(reach.dx, reach.dy, radius, desc.corners.data(), desc.cornerCount))
      return Blend(colour, 0.0);
    Float64 edge = edge_.Of(splat.edge);
    Float64 fade = fade_.Of(splat.fade);
    if (desc.distanceRamp != 0.0) {
      const Float64 w = LinearStep(0.0, desc.distanceRamp, z);
      edge = (edge - 1.0) * w + 1.0;
      fade = fade * w;
    }
    if (desc.softDistance != 0.0) edge += 1.0 - LinearStep(0.0, desc.softDistance, screen_.z - z);
    return Blend(colour, EdgeFactor(edge) * RadialFactor(fade, radius, d));
  }

  SplatSampleResult Result() const { return {true, colour_, Clamp01(transmittance_)}; }

 private:
  // Whether the sample lies in the splat's black outline, from the outline's fraction of the radius
  // out: d / radius >= outline. Nearer than the radius, the quotient stays below 1 also once rounded,
  // so that an outline from the rim on needs no division there.
  Bool InOutline(Float64 d, Float64 radius) const {
    if (look_.outlineFromRim && d < radius) return false;
    return d / radius >= look_.desc->outline;
  }

  // Blends the splat's colour at the opacity of its shape into the sample; false once nothing behind
  // it can show.
  Bool Blend(const Vector& colour, Float64 shape) {
    const Float64 a = Clamp01(shape * transmittance_);
    colour_ += Vector(light_.x * colour.x, light_.y * colour.y, light_.z * colour.z) * a;
    transmittance_ -= shape * transmittance_;
    return transmittance_ > 0.0;
  }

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
  DescriptorLook look_;
  LastWord<WordFraction> edge_, fade_;
  LastWord<EdgeFactorOfWord> edgeFactor_;
};

// Asks the memory for the records of a list's first entries (at most limit): the splats of a list lie
// anywhere in memory, and asked for early, many arrive at once. Always inlined: the compiler takes a
// function that does nothing but ask for memory for one without effect and drops its calls.
[[gnu::always_inline]] inline void AskForRecords(const SplatFrame& frame, const UInt32* list, UInt32 count,
                                                 UInt32 limit) {
  const UInt32 end = std::min(count, limit);
  for (UInt32 k = 0; k < end; ++k)
    if (list[k] < frame.splatCount) __builtin_prefetch(frame.splats + list[k]);
}

// Asks for the records of the next pixel of the row, which a thread that renders the row left to right
// samples next: they arrive while this sample is composited, and that sample finds them at hand. Only
// a sorted list is read, since no sample changes it any more.
[[gnu::always_inline]] inline void AskForNextPixelsRecords(SplatFrame& frame, Int64 ix, Int64 iy) {
  if (!frame.grid.HoldsSample(ix + 1, iy)) return;
  const PixelCell& next = frame.grid.At(ix + 1, iy);
  if (next.sorted.load(std::memory_order_acquire) != PixelCell::kSorted) return;
  const UInt32 count = next.count.load(std::memory_order_relaxed);
  AskForRecords(frame, next.list, count, count);
}

// The entries of a stretch of a pixel's list whose splats cover the sample, in list order; the others
// add nothing.
class CoveringBatch {
 public:
  // Tests the entries from begin on (at most a batch), asking for the records of the entries ahead.
  void Test(const SplatFrame& frame, const SampleWalk& walk, const UInt32* list, UInt32 begin, UInt32 count) {
    const SplatRecord* const splats = frame.splats;
    const Int64 splatCount = frame.splatCount;
    const UInt32 end = std::min(count, begin + kBatch);
    UInt32 found = 0;  // kept apart from the member, so that it stays in a register
    for (UInt32 k = begin; k < end; ++k) {
      if (k + kPrefetchAhead < count && list[k + kPrefetchAhead] < splatCount)
        __builtin_prefetch(splats + list[k + kPrefetchAhead]);
      const UInt32 index = list[k];
      if (index >= splatCount) continue;
      // Measured into a local, so that the test of one entry never waits for the count of those before
      // it, which hangs on their records: the records' fetches overlap. Written into the next free
      // entry whether or not the splat covers the sample: no branch to mispredict.
      Reach reach;
      const Bool covers = walk.Covers(splats[index], reach);
      entries_[found] = index;
      reaches_[found] = reach;
      found += covers ? 1 : 0;
    }
    found_ = found;
  }

  // Composites the covering splats; false once nothing behind them can show.
  Bool AddTo(const SplatFrame& frame, SampleWalk& walk) const {
    for (UInt32 c = 0; c < found_; ++c)
      if (!walk.Add(frame.splats[entries_[c]], reaches_[c])) return false;
    return true;
  }

 private:
  std::array<UInt32, kBatch> entries_;
  std::array<Reach, kBatch> reaches_;
  UInt32 found_ = 0;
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
  // The records of the list's first entries, which the test meets before it asks for any.
  AskForRecords(frame, cell.list, count, kPrefetchAhead);
  AskForNextPixelsRecords(frame, ix, iy);
  SampleWalk walk(frame, sample, sampleScreen, illumination);
  // The list is tested a batch at a time for the splats that cover the sample, without a branch per
  // entry, and the batch's covering splats are composited from the records the test just read.
  CoveringBatch batch;
  for (UInt32 begin = 0; begin < count; begin += kBatch) {
    batch.Test(frame, walk, cell.list, begin, count);
    if (!batch.AddTo(frame, walk)) break;
  }
  return walk.Result();
}
