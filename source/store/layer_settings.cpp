#include "store/layer_settings.h"

#include <cmath>

namespace {

// Where a coordinate lies between the low bound and the low bound + extent, from 0 to 1; the middle
// when the extent gives no finite answer.
Float64 FractionAlong(Float64 value, Float64 low, Float64 extent) {
  const Float64 fraction = (value - low) / extent;
  return std::isfinite(fraction) ? fraction : 0.5;
}

// Half of an extent of the footprint; 0 where the extent is not a finite number (a layer of one point
// or of points on one line has an aspect of 0 / 0 or x / 0, and the loader then sizes it 0).
Float64 HalfExtent(Float64 extent) {
  const Float64 half = extent * 0.5;
  return std::isfinite(half) ? half : 0.0;
}

}  // namespace

void InitLayerSettings(LayerSettings& settings) {
  settings = LayerSettings{};
}

void ComputeLayerExtents(LayerSettings& settings, Float64 size) {
  settings.extentsComputed = true;
  settings.halfWidth = HalfExtent(size);
  settings.negHalfWidth = -settings.halfWidth;
  settings.width = settings.halfWidth - settings.negHalfWidth;
  settings.halfDepth = HalfExtent(size * settings.aspect);
  settings.negHalfDepth = -settings.halfDepth;
  settings.depth = settings.halfDepth - settings.negHalfDepth;
  settings.heightScale = settings.width / 200.0 * settings.scale;
  settings.zExtent = settings.maxZ - settings.minZ;
  settings.xExtent = settings.maxX - settings.minX;
  settings.yExtent = settings.maxY - settings.minY;
}

Vector PlaceGeoPosition(const LayerSettings& s, const Vector& stored) {
  if (s.geoCode == 0) return stored;
  const Float64 x = FractionAlong(stored.x, s.minX, s.xExtent) * s.width + s.negHalfWidth;
  const Float64 y = std::isfinite(s.heightScale) ? (stored.y - s.minZ) * s.heightScale : stored.y;
  const Float64 z = FractionAlong(stored.z, s.minY, s.yExtent) * s.depth + s.negHalfDepth;
  return Vector(x, y, z);
}
