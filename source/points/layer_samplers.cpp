/*
 * Walks all layers of all sets in order, placing each point by its own layer's geo settings, for
 * the spline and external-particle outputs; each layer grows the box before its points are taken.
 */
#include "points/layer_samplers.h"

#include "store/cloud_record.h"

namespace {

void GrowByLayerBox(BoundingBox& box, const CacheLayer& layer) {
  box.Grow(layer.box.valid ? layer.box.min : Vector());
  box.Grow(layer.box.valid ? layer.box.max : Vector());
}

Vector PlacedPoint(const CacheLayer& layer, Int32 i) {
  return PlaceGeoPosition(layer.settings, layer.positions[i]);
}

}  // namespace

Int32 SampleLayersForSpline(const CloudRecord& record, Vector* out, Int32 maxCount,
                            maxon::BaseArray<Segment>& segments, BoundingBox& box, Float64 gap) {
  Int32 written = 0;
  Int32 previousBit = 0;
  for (const CacheSet& set : record.sets) {
    for (const CacheLayer& layer : set.layers) {
      GrowByLayerBox(box, layer);
      for (Int32 i = 0; i < layer.count && written < maxCount; ++i) {
        const Vector p = PlacedPoint(layer, i);
        out[written] = p;
        ++written;
        const Int32 bit = layer.pointWords[i] & 1;  // the lowest class bit
        // After the increment p sits at written - 1, so written - 2 is the previous point; the
        // check starts at the third point, so a jump between the first two never cuts.
        const Bool farFromPrevious = written >= 3 && (p - out[written - 2]).GetLength() > gap;
        if (segments.IsEmpty() || bit != previousBit || farFromPrevious) {
          // If the append fails, the last segment keeps counting; only with no segment at all does
          // the walk stop, the point written but in no segment.
          if (!segments.Append(Segment{}) && segments.IsEmpty()) return written;
        }
        previousBit = bit;
        // Every written point adds one to the last segment, so the counts sum to written: bits 0,
        // 0, 1 give segments of 2 and 1.
        if (Segment* const last = segments.GetLast()) ++last->cnt;
      }
    }
  }
  return written;
}

void EmitLayersToXpOutput(const CloudRecord& record, Int32 count, BoundingBox& box, Float64 size,
                          XpParticle* particle, const Matrix& matrix) {
  Int32 j = 0;
  for (const CacheSet& set : record.sets) {
    for (const CacheLayer& layer : set.layers) {
      GrowByLayerBox(box, layer);
      for (Int32 i = 0; i < layer.count; ++i) {
        if (!particle) return;
        XpSetParticlePosition(particle, matrix * PlacedPoint(layer, i));
        XpSetParticleColor(
            particle, TransformColor(Vector(layer.colours[i]), COLORSPACETRANSFORMATION::LINEAR_TO_SRGB));
        XpSetParticleVelocity(particle, Vector());
        XpSetParticleLife(particle, 99999);
        XpSetParticleValue(particle, 0.0);
        XpSetParticleRadius(particle, size * 0.2);
        if (j >= count) return;
        particle = XpGetNextParticle(particle);
        ++j;
      }
    }
  }
}
