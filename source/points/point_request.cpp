#include "points/point_request.h"

#include <algorithm>
#include <array>
#include <vector>

#include "maxon/parallelfor.h"
#include "object/color_transformers.h"
#include "object/document_units.h"
#include "object/object_messages.h"
#include "object/object_parameters.h"
#include "store/cloud_record.h"

namespace {

struct ClassColour {
  Bool shown = false;
  Vector32 colour;
};
using ClassColourTable = std::array<ClassColour, objparam::kClassCount>;

// A class colour as the layer's colours hold it: clamped and cut to 16 bits.
Float32 QuantizeChannel(Float value) {
  const auto steps = static_cast<Int32>(Clamp01(value) * 65535.0);
  return static_cast<Float32>(static_cast<Float64>(steps) / 65535.0);
}

ClassColourTable ReadClassColours(const BaseContainer& data) {
  ClassColourTable table{};
  for (Int32 c = 0; c < objparam::kClassCount; ++c) {
    const Vector colour = data.GetVector(objparam::kClassColourFirst + c);
    table[c].shown = data.GetBool(objparam::kClassShownFirst + c);
    table[c].colour =
        Vector32(QuantizeChannel(colour.x), QuantizeChannel(colour.y), QuantizeChannel(colour.z));
  }
  return table;
}

// How a layer's points are coloured in a request.
enum class LayerColouring { kOwn, kClass, kPassedOver };

LayerColouring DecideColouring(const CacheLayer& layer, const ClassColourTable* classes) {
  if (!classes || layer.count == 0) return LayerColouring::kOwn;
  const Int32 cls = GetLayerClass(layer);
  if (cls >= 0 && cls < objparam::kClassCount && (*classes)[cls].shown) return LayerColouring::kClass;
  if ((layer.pointWords[0] & kPointWordHasColour) != 0) return LayerColouring::kOwn;
  return LayerColouring::kPassedOver;
}

// The first global index at or after from that the step takes.
Int64 FirstTaken(Int64 from, Int32 step) {
  const Int64 rest = from % step;
  return rest == 0 ? from : from + (step - rest);
}

// Where the points of a layer are written and how they are placed.
struct RequestContext {
  void* elements;
  PointRequestMode mode;
  Matrix clipFrame;
  BoundingBox* box;
  Int32 written = 0;
  Bool layerHidden = false;  // the view hides the layer's class
};

// The view hides a class whose switch is off when the record holds layers of several classes.
Bool ViewHidesClass(const CacheLayer& layer, const ClassColourTable& classes, Bool severalClasses) {
  const Int32 cls = GetLayerClass(layer);
  return severalClasses && cls >= 0 && cls < objparam::kClassCount && !classes[cls].shown;
}

// Large ranges are written in pieces on every thread: each taken point has its own place in the
// output, so the pieces only meet again in the box.
constexpr Int64 kTakenPointsPerPiece = Int64(1) << 16;

// Calls write(firstTaken, takenCount, pieceBox) for the pieces of `taken` points and grows the box by
// every piece's box.
template <typename WritePiece>
void WriteInPieces(Int64 taken, BoundingBox& box, const WritePiece& write) {
  if (taken <= kTakenPointsPerPiece) {
    write(0, taken, box);
    return;
  }
  const Int64 pieces = (taken + kTakenPointsPerPiece - 1) / kTakenPointsPerPiece;
  std::vector<BoundingBox> boxes(static_cast<size_t>(pieces));
  maxon::ParallelFor::Dynamic(
      0, pieces,
      [&](Int piece) {
        const Int64 firstTaken = piece * kTakenPointsPerPiece;
        write(firstTaken, std::min(kTakenPointsPerPiece, taken - firstTaken),
              boxes[static_cast<size_t>(piece)]);
      },
      maxon::PARALLELFOR_USEMAXIMUMTHREADS, 1);
  for (const BoundingBox& pieceBox : boxes)
    box.Grow(pieceBox);
}

// Writes the taken points of one layer [first, stop) of the layer's indices; one loop per mode so
// that the inner loops do nothing but their own work.
void WriteLayerPoints(RequestContext& ctx, const CacheLayer& layer, const LayerSettings* placement,
                      LayerColouring colouring, const Vector32& classColour, Int64 first, Int64 stop,
                      Int32 step) {
  if (first >= stop) return;
  const Int64 taken = (stop - first + step - 1) / step;
  switch (ctx.mode) {
    case PointRequestMode::kPositions: {
      Vector* const out = static_cast<Vector*>(ctx.elements) + ctx.written;
      const Bool place = placement && placement->geoCode != 0;
      const Matrix frame = ctx.clipFrame;
      WriteInPieces(taken, *ctx.box, [&](Int64 firstTaken, Int64 count, BoundingBox& pieceBox) {
        // A local box, so that writing the array does not make the compiler reload it.
        BoundingBox box = pieceBox;
        const Vector* const in = layer.positions + first + firstTaken * step;
        for (Int64 k = 0; k < count; ++k) {
          const Vector p = place ? PlaceGeoPosition(*placement, in[k * step]) : in[k * step];
          const Vector e = frame * p;
          out[firstTaken + k] = e;
          box.Grow(e);
        }
        pieceBox = box;
      });
      break;
    }
    case PointRequestMode::kColours: {
      Vector32* const out = static_cast<Vector32*>(ctx.elements) + ctx.written;
      const Bool byClass = colouring == LayerColouring::kClass;
      BoundingBox unused;
      WriteInPieces(taken, unused, [&](Int64 firstTaken, Int64 count, BoundingBox&) {
        const Vector32* const in = layer.colours + first + firstTaken * step;
        for (Int64 k = 0; k < count; ++k)
          out[firstTaken + k] = byClass ? classColour : in[k * step];
      });
      break;
    }
    case PointRequestMode::kShownByClass: {
      Float32* const out = static_cast<Float32*>(ctx.elements) + ctx.written;
      std::fill(out, out + taken, ctx.layerHidden ? 0.0f : 1.0f);
      break;
    }
    case PointRequestMode::kColourVectors: {
      Vector* const out = static_cast<Vector*>(ctx.elements) + ctx.written;
      BoundingBox unused;
      WriteInPieces(taken, unused, [&](Int64 firstTaken, Int64 count, BoundingBox&) {
        const Vector32* const in = layer.colours + first + firstTaken * step;
        for (Int64 k = 0; k < count; ++k)
          out[firstTaken + k] = Vector(in[k * step]);
      });
      break;
    }
  }
  ctx.written += static_cast<Int32>(taken);
}

}  // namespace

Int32 FillPointRequest(CloudRecord& record, BaseList2D& node, void* elements, Int32 start, Int32 end,
                       BoundingBox& box, Float64 size, PointRequestMode mode, Int32 step) {
  step = std::max(step, 1);
  // Only positions are taken into the clip frame.
  const Matrix clipFrame =
      mode == PointRequestMode::kPositions ? ColorTransformers::GetActiveClipFrame(node) : Matrix();
  RequestContext ctx{elements, mode, clipFrame, &box};

  LayerSettings parentSettings;
  const CacheLayer* const parentLayer = QueryLayerSettings(&record, node, &parentSettings);
  // A parent layer whose extents were never computed (a loaded scene, a parent not yet drawn or
  // asked) holds no widths: its copy computed for the parent's size serves instead.
  const LayerSettings* placement = ParentPlacement(parentLayer, parentSettings);

  if (mode == PointRequestMode::kPositions) box.Reset();

  Int32 lowestClass = 0;
  Int32 highestClass = 0;
  const Bool classHandling = GetLayerClassRange(record, &lowestClass, &highestClass, nullptr);
  const Bool severalClasses = lowestClass < highestClass;
  // The class parameters matter only to a record with classes: most clouds are asked for their
  // points without reading them.
  const ClassColourTable classTable =
      classHandling || severalClasses ? ReadClassColours(*node.GetDataInstance()) : ClassColourTable{};

  Int64 t = 0;  // global index of the layer's first point
  for (CacheSet& set : record.sets) {
    for (CacheLayer& layer : set.layers) {
      ComputeLayerExtents(layer.settings, size);
      if (!parentLayer && !placement && layer.settings.geoCode != 0) placement = &layer.settings;
      const LayerSettings* const layerPlacement = placement ? placement : &layer.settings;

      const LayerColouring colouring = DecideColouring(layer, classHandling ? &classTable : nullptr);
      if (colouring != LayerColouring::kPassedOver && layer.count > 0) {
        const Int64 first = FirstTaken(std::max<Int64>(start, t), step) - t;
        const Int64 stop = std::min<Int64>(layer.count, static_cast<Int64>(end) - t);
        const Vector32 classColour =
            colouring == LayerColouring::kClass ? classTable[GetLayerClass(layer)].colour : Vector32();
        ctx.layerHidden = ViewHidesClass(layer, classTable, severalClasses);
        WriteLayerPoints(ctx, layer, layerPlacement, colouring, classColour, first, stop, step);
      }
      t += layer.count;
      if (t >= end) return ctx.written;
    }
  }
  return ctx.written;
}

CacheLayer* QueryLayerSettings(const CloudRecord* /*record*/, GeListNode& node, LayerSettings* out) {
  GeListNode* const parent = node.GetUp();
  if (!parent || parent->GetType() != node.GetType()) return nullptr;
  ParentLayerReply reply;
  parent->Message(MSG_POINTCLOUD_GETLAYERSETTINGS, &reply);
  if (!reply.layer || reply.layer->settings.geoCode == 0) return nullptr;
  if (out) {
    *out = reply.layer->settings;
    ComputeLayerExtents(*out, reply.size * GetDocumentUnitScale(parent->GetDocument()));
  }
  return reply.layer;
}

const LayerSettings* ParentPlacement(const CacheLayer* parentLayer, const LayerSettings& copy) {
  if (!parentLayer) return nullptr;
  return parentLayer->settings.extentsComputed ? &parentLayer->settings : &copy;
}
