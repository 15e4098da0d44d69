#include "render/object_splats.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "effects/active_camera.h"
#include "effects/effect_frame.h"
#include "effects/point_effects.h"
#include "geometry/bounding_box.h"
#include "object/object_parameters.h"
#include "points/point_arrays.h"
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
  std::copy(source, source + n, arrays.positions.elements);
  const VariableTag* const tag = PointColourTag(object, n);
  const COLORSPACETRANSFORMATION transformation = VertexColourTransformation(document);
  for (Int32 i = 0; i < n; ++i) {
    Vector colour(1.0, 0.0, 0.0);
    if (tag) {
      Float32 rgb[3];
      std::memcpy(rgb, static_cast<const Char*>(tag->GetDataAddressR()) + Int(i) * tag->GetDataSize(),
                  sizeof rgb);
      colour = TransformColor(Vector(rgb[0], rgb[1], rgb[2]), transformation);
    }
    arrays.colours.elements[i] = Vector32(colour);
  }
  gathered.toWorld = object.GetMg();
  gathered.useBox = true;
  return true;
}

// Whether a weight gives its point a splat (no number gives none).
Bool IsKept(Float32 weight) {
  return static_cast<Float64>(weight) >= kSplatWeightThreshold;
}

// Counts the kept points, setting the weights of the others to 0; -1 on a break.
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

// The three colour words of a splat.
using ColourWords = std::array<UInt16, 3>;

// Turns the gathered colours into the words the splats store, in place at the front of the colour
// array, which then gives back what it no longer needs: the splats' array is made while the gathered
// points are still held. Answers the words, point for point.
const UChar* PackColourWords(ColorBuffer& colours, Int count) {
  auto* const bytes = reinterpret_cast<UChar*>(colours.elements);
  for (Int i = 0; i < count; ++i) {
    // Point i's words fall on the bytes of colours already read (the first point's on its own, read
    // just before).
    const Vector32 colour = colours.elements[i];
    const ColourWords words{ColourWord(colour.x), ColourWord(colour.y), ColourWord(colour.z)};
    std::memcpy(bytes + i * sizeof(ColourWords), words.data(), sizeof(ColourWords));
  }
  const Int kept = (count * Int(sizeof(ColourWords)) + Int(sizeof(Vector32)) - 1) / Int(sizeof(Vector32));
  if (Vector32* const shrunk = ReallocMem(colours.elements, std::max<Int>(kept, 1)))
    colours.elements = shrunk;
  return reinterpret_cast<const UChar*>(colours.elements);
}

// Writes the kept points into the new entries from first on; answers how many were written before a
// break (all of them without one).
Int WriteSplats(const GatheredPoints& gathered, const UChar* colourWords, const SplatSettings& settings,
                UInt16 descriptor, BaseThread* thread, SplatRecord* first) {
  const Vector* const positions = gathered.arrays.positions.elements;
  const Float32* const weights = gathered.arrays.sizes.elements;
  const UChar flags = settings.fixedPixelSize ? kSplatFixedPixelSize : 0;
  SplatRecord* next = first;
  for (Int i = 0; i < gathered.Count(); ++i) {
    if (!IsKept(weights[i])) continue;
    if (BreakRequested(thread, i)) break;
    SplatRecord& splat = *next++;
    splat.size = weights[i];
    splat.builtSize = weights[i];
    splat.position = positions[i];
    ColourWords colour;
    std::memcpy(colour.data(), colourWords + i * sizeof(ColourWords), sizeof(ColourWords));
    splat.red = colour[0];
    splat.green = colour[1];
    splat.blue = colour[2];
    splat.edge = settings.edgeWord;
    splat.fade = settings.fadeWord;
    splat.flags = flags;
    splat.descriptor = descriptor;
  }
  return next - first;
}

}  // namespace

Int32 BuildObjectSplats(Int32& keepCounter, BaseDocument& document, BaseObject& settingsObject,
                        BaseObject* pointObject, SplatArray& splats, DescriptorArray& descriptors,
                        BaseThread* thread) {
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
  const Int count = gathered.Count();
  Vector* const positions = gathered.arrays.positions.elements;
  Vector32* const colours = gathered.arrays.colours.elements;
  BoundingBox box;
  for (Int i = 0; i < count; ++i) {
    positions[i] = gathered.toWorld * positions[i];
    box.Grow(positions[i]);
  }
  const BoundingBox* const effectBox = gathered.useBox ? &box : nullptr;
  if (!ComputePointColors(&settingsObject, count, positions, colours, effectBox, thread, 1)) return 0;
  if (!AllocFloatBuffer(gathered.arrays.sizes, static_cast<Int32>(count))) return 0;
  Float32* const weights = gathered.arrays.sizes.elements;
  if (!ComputePointSizes(&settingsObject, count, positions, colours, weights, camera, effectBox, thread, 1,
                         !pointObject))
    return 0;
  QuantizePoints(&settingsObject, count, positions, thread, 1);
  if (!pointObject) HideClassesTheViewHides(settingsObject, gathered.arrays);

  const Int kept = CountKeptPoints(weights, count, thread);
  if (kept <= 0) return 0;
  if (descriptors.GetCount() >= kMaxSplatDescriptors || !descriptors.Append(settings.descriptor)) return 1;
  const auto descriptor = static_cast<UInt16>(descriptors.GetCount() - 1);
  const UChar* const colourWords = PackColourWords(gathered.arrays.colours, count);
  const Int oldCount = splats.GetCount();
  if (!splats.Resize(oldCount + kept)) return 0;
  const Int written =
      WriteSplats(gathered, colourWords, settings, descriptor, thread, splats.GetFirst() + oldCount);
  // After a break the unwritten entries go again, so that no sample ever reaches one.
  if (written < kept) splats.Resize(oldCount + written);
  return 0;
}
