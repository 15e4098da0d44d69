#include "render/splat_composite.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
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

// Where a splat lies from the sample on the screen, in pixels.
struct Offset {
  Float64 dx = 0.0, dy = 0.0;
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
  // Beyond this depth a splat is hidden: the sample's own depth for an object that occludes, else none.
  Float64 hiddenBeyond = 0.0;
  // Round, flat and without distance ramp or soft distance: the opacity follows from the edge and
  // fade words and the distance from the centre alone.
  Bool plain = false;
  // An outline from the rim on: no sample nearer than the radius lies in it.
  Bool outlineFromRim = false;

  void Look(const SplatFrame& frame, UInt16 descriptor, Float64 sampleDepth) {
    index = descriptor;
    desc = descriptor < frame.descriptorCount ? &frame.descriptors[descriptor] : nullptr;
    if (!desc) return;
    hiddenBeyond = desc->occlusion ? sampleDepth : std::numeric_limits<Float64>::infinity();
    plain = desc->cornerCount == 0 && desc->shading == 0 && desc->distanceRamp == 0.0 &&
            desc->softDistance == 0.0;
    outlineFromRim = desc->outline >= 1.0;
  }
};

// The walk over one pixel's splats for one sample.
class SampleWalk {
 public:
  // The ray's direction is that of the sample, of this length.
  SampleWalk(const SplatFrame& frame, const SplatSample& sample, Float64 length, const Vector& screen,
             const SplatIllumination* illumination)
      : frame_(frame),
        sample_(sample),
        screen_(screen),
        illumination_(illumination),
        unitDirection_(length > 0.0 ? sample.direction / length : Vector()) {}

  // Where the splat lies from the sample. Its place on the screen is the one the preparation projected
  // this frame; a place too far out for single precision is projected again, unless the caller knows
  // that none is.
  template <Bool kAnyProjectedAgain = true>
  Offset OffsetOf(const SplatRecord& splat) const {
    if (kAnyProjectedAgain && (splat.flags & kSplatScreenInDouble)) [[unlikely]] {
      const Vector place = ProjectToScreen(frame_.camera, splat.position);
      return {place.x - screen_.x, place.y - screen_.y};
    }
    return {splat.screenX - screen_.x, splat.screenY - screen_.y};
  }

  // Whether the splat's disc covers the sample, and the square of its distance from it.
  template <Bool kAnyProjectedAgain>
  Bool Covers(const SplatRecord& splat, Float64& d2) const {
    const Offset offset = OffsetOf<kAnyProjectedAgain>(splat);
    d2 = offset.dx * offset.dx + offset.dy * offset.dy;
    const Float64 radius = frame_.RadiusOf(splat.size);
    return d2 < radius * radius;
  }

  // Composites the covering splats of a stretch of the list, at their square distances; false once
  // nothing behind them can show. What they gather is kept in locals while they are added, so that the
  // compiler keeps it in registers.
  Bool Add(const SplatRecord* splats, const UInt32* entries, const Float64* squareDistances, UInt32 count) {
    Gathered gathered = gathered_;
    for (UInt32 c = 0; c < count; ++c)
      if (!Add(splats[entries[c]], squareDistances[c], gathered)) {
        gathered_ = gathered;
        return false;
      }
    gathered_ = gathered;
    return true;
  }

  SplatSampleResult Result() const { return {true, gathered_.colour, Clamp01(gathered_.transmittance)}; }

 private:
  // The light that still comes through to the sample and the colour the splats in front have given it.
  struct Gathered {
    Float64 transmittance = 1.0;
    Vector colour;
  };

  // The colour a splat gives the sample and the opacity of its shape there.
  struct Shaded {
    Vector colour;
    Float64 shape = 0.0;
  };

  // Adds one splat that covers the sample at the square distance d2; false once nothing behind it can
  // show.
  Bool Add(const SplatRecord& splat, Float64 d2, Gathered& gathered) {
    // The splat must lie on the part of the ray that the sample covers, measured like the ray.
    const Float64 along = Dot(splat.position - sample_.origin, unitDirection_);
    if (along < 0.0 || along >= sample_.distance) return true;
    if (splat.descriptor != look_.index) [[unlikely]]
      look_.Look(frame_, splat.descriptor, screen_.z);
    if (!look_.desc) return true;
    const Float64 depth = splat.depth;
    if (!InFrontOfCamera(frame_.camera, depth) || frame_.camera.Clips(depth) || depth > look_.hiddenBeyond)
      return true;
    const Float64 radius = frame_.RadiusOf(splat.size);
    const Float64 d = std::sqrt(d2);
    // The colour's fractions only where no outline blacks it out.
    const Bool black = InOutline(d, radius);
    Vector colour;
    if (!black) colour = Vector(WordFraction(splat.red), WordFraction(splat.green), WordFraction(splat.blue));
    if (look_.plain) [[likely]]
      return Blend(gathered, colour,
                   edgeFactor_.Of(splat.edge) * RadialFactor(fade_.Of(splat.fade), radius, d));
    const std::optional<Shaded> shaded = ShadedWithItsShape(splat, radius, d, black, colour);
    return !shaded || Blend(gathered, shaded->colour, shaded->shape);
  }

  // Whether the sample lies in the splat's black outline, from the outline's fraction of the radius
  // out: d / radius >= outline. Nearer than the radius, the quotient stays below 1 also once rounded,
  // so that an outline from the rim on needs no division there.
  Bool InOutline(Float64 d, Float64 radius) const {
    if (look_.outlineFromRim && d < radius) return false;
    return d / radius >= look_.desc->outline;
  }

  // Blends the splat's colour at the opacity of its shape into the sample; false once nothing behind
  // it can show.
  Bool Blend(Gathered& gathered, const Vector& colour, Float64 shape) const {
    const Float64 a = Clamp01(shape * gathered.transmittance);
    // Until a lit splat sets the light, it is 1 in every channel, which leaves the colour as it is.
    if (lit_)
      gathered.colour += Vector(light_.x * colour.x, light_.y * colour.y, light_.z * colour.z) * a;
    else
      gathered.colour += colour * a;
    gathered.transmittance -= shape * gathered.transmittance;
    return gathered.transmittance > 0.0;
  }

  // The colour and shape of a splat whose descriptor shades, draws polygons or changes the opacity with
  // the distance, given its colour as the outline leaves it; nothing when the ray misses its sphere.
  // Kept apart from the walk's common path, which it would crowd.
  [[gnu::noinline]] std::optional<Shaded> ShadedWithItsShape(const SplatRecord& splat, Float64 radius,
                                                             Float64 d, Bool black, Vector colour) {
    const ObjectRenderDescriptor& desc = *look_.desc;
    Shaded shaded{colour, 0.0};
    Float64 z = splat.depth;
    if (desc.shading != 0) {
      const Float64 outlineFactor = black ? 1.0 - desc.outline : 1.0;
      const Float64 pw = frame_.PixelWidthAt(splat.depth);
      const Float64 scale = pw * radius == 0.0 ? 1.0 : pw;
      SphereHit hit;
      if (!RaySphereHit(sample_.direction, sample_.origin, splat.position, radius * scale * outlineFactor,
                        hit))
        return std::nullopt;
      z = hit.distance;
      if (desc.shading == 1 && illumination_) {
        Vector diffuse(1.0), specular;
        illumination_->Illuminate(hit.point, hit.normal, sample_.direction, sample_.rayBits, diffuse,
                                  specular);
        shaded.colour += specular;
        light_ = diffuse;
        lit_ = true;
      } else if (desc.shading == 2) {
        shaded.colour *= std::abs(Dot(hit.normal, sample_.direction));
      }
    }
    if (desc.cornerCount != 0) {
      const Offset offset = OffsetOf(splat);
      if (!PointInShapePolygon(offset.dx, offset.dy, radius, desc.corners.data(), desc.cornerCount))
        return shaded;
    }
    Float64 edge = edge_.Of(splat.edge);
    Float64 fade = fade_.Of(splat.fade);
    if (desc.distanceRamp != 0.0) {
      const Float64 w = LinearStep(0.0, desc.distanceRamp, z);
      edge = (edge - 1.0) * w + 1.0;
      fade = fade * w;
    }
    if (desc.softDistance != 0.0) edge += 1.0 - LinearStep(0.0, desc.softDistance, screen_.z - z);
    shaded.shape = EdgeFactor(edge) * RadialFactor(fade, radius, d);
    return shaded;
  }

  const SplatFrame& frame_;
  const SplatSample& sample_;
  const Vector screen_;
  const SplatIllumination* illumination_;
  const Vector unitDirection_;
  Gathered gathered_;
  Vector light_{1.0, 1.0, 1.0};
  Bool lit_ = false;
  DescriptorLook look_;
  LastWord<WordFraction> edge_, fade_;
  LastWord<EdgeFactorOfWord> edgeFactor_;
};

// Asks the memory for the records of the next pixel of the row, which a thread that renders the row
// left to right samples next: the splats of a list lie anywhere in memory, and asked for while this
// sample is composited, many arrive at once and the next sample finds them at hand. Only a sorted list
// is read, since no sample changes it any more. Always inlined: the compiler takes a function that does
// nothing but ask for memory for one without effect and drops its calls.
[[gnu::always_inline]] inline void AskForNextPixelsRecords(SplatFrame& frame, Int64 ix, Int64 iy) {
  if (!frame.grid.HoldsSample(ix + 1, iy)) return;
  const PixelCell& next = frame.grid.At(ix + 1, iy);
  if (next.sorted.load(std::memory_order_acquire) != PixelCell::kSorted) return;
  const UInt32 count = next.count.load(std::memory_order_relaxed);
  for (UInt32 k = 0; k < count; ++k)
    if (next.list[k] < frame.splatCount) __builtin_prefetch(frame.splats + next.list[k]);
}

// The entries of a stretch of a pixel's list whose splats cover the sample, in list order; the others
// add nothing.
class CoveringBatch {
 public:
  // Tests the entries from begin on (at most a batch), asking for the records of the entries ahead.
  // First as if every splat's place were held in single precision, which keeps every call out of the
  // loop and its values in registers; a batch with a splat that must be projected again is tested again.
  void Test(const SplatFrame& frame, const SampleWalk& walk, const UInt32* list, UInt32 begin, UInt32 count) {
    if (!TestEntries<false>(frame, walk, list, begin, count)) [[unlikely]]
      TestEntries<true>(frame, walk, list, begin, count);
  }

  // Composites the covering splats; false once nothing behind them can show.
  Bool AddTo(const SplatFrame& frame, SampleWalk& walk) const {
    return walk.Add(frame.splats, entries_.data(), squareDistances_.data(), found_);
  }

 private:
  // False when kAnyProjectedAgain is false and a splat must be projected again.
  template <Bool kAnyProjectedAgain>
  Bool TestEntries(const SplatFrame& frame, const SampleWalk& walk, const UInt32* list, UInt32 begin,
                   UInt32 count) {
    const SplatRecord* const splats = frame.splats;
    const Int64 splatCount = frame.splatCount;
    const UInt32 end = std::min(count, begin + kBatch);
    UInt32 found = 0;  // kept apart from the member, so that it stays in a register
    UChar flags = 0;
    for (UInt32 k = begin; k < end; ++k) {
      if (k + kPrefetchAhead < count && list[k + kPrefetchAhead] < splatCount)
        __builtin_prefetch(splats + list[k + kPrefetchAhead]);
      const UInt32 index = list[k];
      if (index >= splatCount) continue;
      // Measured into a local, so that the test of one entry never waits for the count of those before
      // it, which hangs on their records: the records' fetches overlap. Written into the next free
      // entry whether or not the splat covers the sample: no branch to mispredict.
      Float64 d2;
      const Bool covers = walk.Covers<kAnyProjectedAgain>(splats[index], d2);
      flags |= splats[index].flags;
      entries_[found] = index;
      squareDistances_[found] = d2;
      found += covers ? 1 : 0;
    }
    found_ = found;
    return kAnyProjectedAgain || !(flags & kSplatScreenInDouble);
  }

  std::array<UInt32, kBatch> entries_;
  std::array<Float64, kBatch> squareDistances_;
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
  AskForNextPixelsRecords(frame, ix, iy);
  SampleWalk walk(frame, sample, length, sampleScreen, illumination);
  // The list is tested a batch at a time for the splats that cover the sample, without a branch per
  // entry, and the batch's covering splats are composited from the records the test just read.
  CoveringBatch batch;
  for (UInt32 begin = 0; begin < count; begin += kBatch) {
    batch.Test(frame, walk, cell.list, begin, count);
    if (!batch.AddTo(frame, walk)) break;
  }
  return walk.Result();
}
