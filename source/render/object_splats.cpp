#include "render/object_splats.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "effects/active_camera.h"
#include "effects/effect_frame.h"
#include "effects/point_effects.h"
#include "effects/point_pieces.h"
#include "geometry/bounding_box.h"
#include "object/object_parameters.h"
#include "points/point_arrays.h"
#include "render/consumed_pages.h"
#include "render/growing_block.h"
#include "render/splat_settings.h"

namespace {

// The points of one build in object space, the matrix to world space and whether the effects
// measure the cloud by its box (point objects) or by the object's parameters (point clouds).
struct GatheredPoints {
  PointArrays arrays;
  Matrix toWorld;
  Bool useBox = false;
  Int32 Count() const { return arrays.positions.count; }
  // Once the splats are written, nothing of the arrays' sizes follows: their pages go back at once.
  ~GatheredPoints() {
    DeleteMemWithPages(arrays.positions.elements);
    DeleteMemWithPages(arrays.colours.elements);
    DeleteMemWithPages(arrays.sizes.elements);
  }
};

Bool GatherCloudPoints(BaseObject& cloud, Int32 step, GatheredPoints& gathered) {
  if (!RequestCloudPoints(cloud, step, gathered.arrays)) return false;
  if (gathered.arrays.positions.count != gathered.arrays.colours.count) return false;
  gathered.toWorld = cloud.GetMg();
  return true;
}

// The colour transformation of a document's colour settings for the colours of its vertex-colour
// tags, which are given in the document's colour profile: sRGB colours render linear in a linear
// workflow, linear colours render sRGB without one.
COLORSPACETRANSFORMATION VertexColourTransformation(BaseDocument& document) {
  const InitRenderStruct settings(&document);
  if (settings.colorProfile == DOCUMENT_COLORPROFILE_SRGB && settings.linearWorkflow)
    return COLORSPACETRANSFORMATION::SRGB_TO_LINEAR;
  if (settings.colorProfile == DOCUMENT_COLORPROFILE_LINEAR && !settings.linearWorkflow)
    return COLORSPACETRANSFORMATION::LINEAR_TO_SRGB;
  return COLORSPACETRANSFORMATION::NONE;
}

// The vertex-colour tag of a polygon object when it holds an entry of at least three floats for every
// point; nullptr otherwise (a tag of another layout would be read past its end).
const VariableTag* PointColourTag(const BaseObject& object, Int32 points) {
  if (object.GetType() != Opolygon) return nullptr;
  const auto* tag = static_cast<const VariableTag*>(object.GetTag(Tvertexcolor));
  if (!tag || tag->GetDataCount() < points || !tag->GetDataAddressR()) return nullptr;
  const Int32 entry = tag->GetDataSize();
  return entry == 12 || entry == 16 ? tag : nullptr;
}

// The points of a host point object, coloured by its vertex-colour tag or red.
Bool GatherObjectPoints(BaseObject& object, BaseDocument& document, GatheredPoints& gathered) {
  if (!object.IsInstanceOf(Opoint)) return false;
  const auto& points = static_cast<const PointObject&>(object);
  const Int32 n = points.GetPointCount();
  const Vector* const source = points.GetPointR();
  if (n <= 0 || !source) return false;
  PointArrays& arrays = gathered.arrays;
  if (!AllocColorBuffer(arrays.colours, n) || !AllocVectorBuffer(arrays.positions, n)) return false;
  const VariableTag* const tag = PointColourTag(object, n);
  const COLORSPACETRANSFORMATION transformation = VertexColourTransformation(document);
  ForEachPiece(n, [&](Int, Int first, Int count) {
    std::copy(source + first, source + first + count, arrays.positions.elements + first);
    for (Int i = first; i < first + count; ++i) {
      Vector colour(1.0, 0.0, 0.0);
      if (tag) {
        Float32 rgb[3];
        std::memcpy(rgb, static_cast<const Char*>(tag->GetDataAddressR()) + i * tag->GetDataSize(),
                    sizeof rgb);
        colour = TransformColor(Vector(rgb[0], rgb[1], rgb[2]), transformation);
      }
      arrays.colours.elements[i] = Vector32(colour);
    }
  });
  gathered.toWorld = object.GetMg();
  gathered.useBox = true;
  return true;
}

// Whether a weight gives its point a splat (no number gives none).
Bool IsKept(Float32 weight) {
  return static_cast<Float64>(weight) >= kSplatWeightThreshold;
}

// The render thread as the workers of the pieces poll it: one poll at a time reaches it, and once it
// asked to stop, every poll answers stop without asking again, so that all pieces end.
class SharedBreak : public BaseThread {
 public:
  explicit SharedBreak(BaseThread* thread) : thread_(thread) {}
  // What the pieces poll: nothing without a render thread.
  BaseThread* Polled() { return thread_ ? this : nullptr; }
  Bool Stopped() const { return stopped_.load(std::memory_order_relaxed); }

 protected:
  Bool TestDBreak() override {
    if (Stopped()) return true;
    const std::scoped_lock lock(mutex_);
    if (!Stopped() && thread_->TestBreak()) stopped_.store(true, std::memory_order_relaxed);
    return Stopped();
  }

 private:
  BaseThread* const thread_;
  std::mutex mutex_;
  std::atomic<Bool> stopped_{false};
};

// Takes the points to world space; a point object's box is grown from them in order.
void PlaceInWorld(GatheredPoints& gathered, BoundingBox& box) {
  Vector* const positions = gathered.arrays.positions.elements;
  ForEachPiece(gathered.Count(), [&](Int, Int first, Int points) {
    for (Int i = first; i < first + points; ++i)
      positions[i] = gathered.toWorld * positions[i];
  });
  if (!gathered.useBox) return;
  for (Int i = 0; i < gathered.Count(); ++i)
    box.Grow(positions[i]);
}

// The display's colour, size and quantize effects on every piece; false when one of the first two
// could not run or the render thread asked to stop.
Bool ApplyEffects(BaseObject& settingsObject, const GatheredPoints& gathered, const BoundingBox* effectBox,
                  const BaseObject* camera, Bool clipTests, SharedBreak& poll) {
  const PointArrays& arrays = gathered.arrays;
  std::atomic<Bool> failed{false};
  ForEachPiece(gathered.Count(), [&](Int, Int first, Int points) {
    if (failed.load(std::memory_order_relaxed) || poll.Stopped()) return;
    Vector* const positions = arrays.positions.elements + first;
    Vector32* const colours = arrays.colours.elements + first;
    if (!ComputePointColors(&settingsObject, points, positions, colours, effectBox, poll.Polled(), 1) ||
        !ComputePointSizes(&settingsObject, points, positions, colours, arrays.sizes.elements + first, camera,
                           effectBox, poll.Polled(), 1, clipTests)) {
      failed.store(true, std::memory_order_relaxed);
      return;
    }
    QuantizePoints(&settingsObject, points, positions, poll.Polled(), 1);
  });
  return !failed.load(std::memory_order_relaxed) && !poll.Stopped();
}

// The kept points are counted and written in smaller pieces than the effects take: the points that the
// writing pieces under way have read but not given back stay few.
constexpr Int kWritingPiece = Int(1) << 14;

// Counts the kept points of weights[0, count), setting the weights of the others to 0; -1 on a break.
Int CountKeptPoints(Float32* weights, Int count, BaseThread* thread) {
  Int kept = 0;
  for (Int i = 0; i < count; ++i) {
    if (!IsKept(weights[i])) {
      weights[i] = 0.0f;
      continue;
    }
    if (BreakRequested(thread, i)) return -1;
    ++kept;
  }
  return kept;
}

// The kept points of every piece, or nothing on a break.
std::vector<Int> CountKeptPerPiece(const GatheredPoints& gathered, SharedBreak& poll) {
  std::vector<Int> kept(static_cast<size_t>(PieceCount(gathered.Count(), kWritingPiece)), 0);
  ForEachPiece(
      gathered.Count(),
      [&](Int piece, Int first, Int points) {
        if (poll.Stopped()) return;
        kept[static_cast<size_t>(piece)] =
            CountKeptPoints(gathered.arrays.sizes.elements + first, points, poll.Polled());
      },
      kWritingPiece);
  if (poll.Stopped()) kept.clear();
  return kept;
}

// What every splat of one object shares.
struct SplatCommon {
  UInt16 edge = 0, fade = 0, descriptor = 0;
  UChar flags = 0;
};

// Writes the kept points among [first, first + points) into the entries from `next` on; answers how
// many were written before a break (all of them without one).
Int WriteSplats(const PointArrays& arrays, Int first, Int points, const SplatCommon& common,
                BaseThread* thread, SplatRecord* next) {
  const Vector* const positions = arrays.positions.elements + first;
  const Vector32* const colours = arrays.colours.elements + first;
  const Float32* const weights = arrays.sizes.elements + first;
  SplatRecord* const start = next;
  for (Int i = 0; i < points; ++i) {
    if (!IsKept(weights[i])) continue;
    if (BreakRequested(thread, i)) break;
    SplatRecord splat;
    splat.size = weights[i];
    splat.builtSize = weights[i];
    splat.position = positions[i];
    splat.red = ColourWord(colours[i].x);
    splat.green = ColourWord(colours[i].y);
    splat.blue = ColourWord(colours[i].z);
    splat.edge = common.edge;
    splat.fade = common.fade;
    splat.flags = common.flags;
    splat.descriptor = common.descriptor;
    ::new (next++) SplatRecord(splat);  // the entry was left unwritten
  }
  return next - start;
}

// Writes the splats of every piece into the entries from `first` on, each piece at its place after the
// kept points of the pieces before it, giving back the gathered points' pages as the pieces are written.
// Answers how many entries from `first` on hold splats: all of them, or up to the first one a break left
// unwritten.
Int WriteSplatsInPieces(const GatheredPoints& gathered, const std::vector<Int>& kept,
                        const SplatCommon& common, SharedBreak& poll, SplatRecord* first) {
  std::vector<Int> offsets(kept.size(), 0);
  for (size_t piece = 1; piece < kept.size(); ++piece)
    offsets[piece] = offsets[piece - 1] + kept[piece - 1];
  const PointArrays& arrays = gathered.arrays;
  ConsumedPages consumed(gathered.Count(), kWritingPiece);
  consumed.Add(arrays.positions.elements, sizeof(Vector));
  consumed.Add(arrays.colours.elements, sizeof(Vector32));
  consumed.Add(arrays.sizes.elements, sizeof(Float32));
  std::vector<Int> written(kept.size(), 0);
  ForEachPiece(
      gathered.Count(),
      [&](Int piece, Int start, Int points) {
        const auto p = static_cast<size_t>(piece);
        if (!poll.Stopped())
          written[p] = WriteSplats(arrays, start, points, common, poll.Polled(), first + offsets[p]);
        consumed.Ended(piece);
      },
      kWritingPiece);
  Int whole = 0;
  for (size_t piece = 0; piece < kept.size(); ++piece) {
    whole += written[piece];
    if (written[piece] < kept[piece]) break;
  }
  return whole;
}

}  // namespace

namespace {

// Builds the object's splats; place(kept) answers where its kept splats go (nullptr: nowhere, the build
// ends without them) and placed(written) hears how many were written there. The splats take the
// descriptor index that descriptorIndex answers for the descriptor appended last.
template <typename Place, typename Placed, typename DescriptorIndex>
Int32 BuildSplats(Int32& keepCounter, BaseDocument& document, BaseObject& settingsObject,
                  BaseObject* pointObject, DescriptorArray& descriptors, BaseThread* thread,
                  const Place& place, const Placed& placed, const DescriptorIndex& descriptorIndex) {
  if (settingsObject.GetDataInstance()->GetInt32(objparam::kOutputMode) != 0) return 0;
  const SplatSettings settings = ReadSplatSettings(settingsObject);
  if (settings.keep) ++keepCounter;
  const BaseObject* const camera = ActiveViewCamera(document);

  GatheredPoints gathered;
  BaseDocument* const settingsDocument = settingsObject.GetDocument();
  const Bool gatheredPoints =
      pointObject ? settingsDocument && GatherObjectPoints(*pointObject, *settingsDocument, gathered)
                  : GatherCloudPoints(settingsObject, settings.step, gathered);
  if (!gatheredPoints) return 0;
  BoundingBox box;
  PlaceInWorld(gathered, box);
  const Int count = gathered.Count();
  if (!AllocFloatBuffer(gathered.arrays.sizes, static_cast<Int32>(count))) return 0;
  SharedBreak poll(thread);
  if (!ApplyEffects(settingsObject, gathered, gathered.useBox ? &box : nullptr, camera, !pointObject, poll))
    return 0;
  if (!pointObject) HideClassesTheViewHides(settingsObject, gathered.arrays);

  const std::vector<Int> keptPerPiece = CountKeptPerPiece(gathered, poll);
  Int kept = 0;
  for (const Int piece : keptPerPiece)
    kept += piece;
  if (kept <= 0) return 0;
  if (descriptors.GetCount() >= kMaxSplatDescriptors || !descriptors.Append(settings.descriptor)) return 1;
  const SplatCommon common{settings.edgeWord, settings.fadeWord, descriptorIndex(),
                           settings.fixedPixelSize ? kSplatFixedPixelSize : UChar(0)};
  SplatRecord* const first = place(kept);
  if (!first) return 0;
  placed(WriteSplatsInPieces(gathered, keptPerPiece, common, poll, first));
  return 0;
}

}  // namespace

Int32 BuildObjectSplats(Int32& keepCounter, BaseDocument& document, BaseObject& settingsObject,
                        BaseObject* pointObject, SplatArray& splats, DescriptorArray& descriptors,
                        BaseThread* thread) {
  const Int oldCount = splats.GetCount();
  // Each entry is written whole by one piece, which also touches its pages first.
  const auto place = [&](Int kept) {
    return splats.Resize(oldCount + kept, maxon::COLLECTION_RESIZE_FLAGS::ON_GROW_UNINITIALIZED)
               ? splats.GetFirst() + oldCount
               : nullptr;
  };
  // After a break the unwritten entries go again, so that no sample ever reaches one.
  const auto placed = [&](Int written) {
    if (oldCount + written < splats.GetCount()) splats.Resize(oldCount + written);
  };
  return BuildSplats(keepCounter, document, settingsObject, pointObject, descriptors, thread, place, placed,
                     [&] { return static_cast<UInt16>(descriptors.GetCount() - 1); });
}

Int32 BuildObjectSplatsAt(Int32& keepCounter, BaseDocument& document, BaseObject& settingsObject,
                          BaseObject* pointObject, const SplatPlace& place, Int& written,
                          DescriptorArray& descriptors) {
  written = 0;
  const auto placeKept = [&](Int kept) { return kept <= place.room ? place.first : nullptr; };
  const auto placed = [&](Int count) { written = count; };
  return BuildSplats(keepCounter, document, settingsObject, pointObject, descriptors, nullptr, placeKept,
                     placed,
                     [&] { return static_cast<UInt16>(place.firstDescriptor + descriptors.GetCount() - 1); });
}
