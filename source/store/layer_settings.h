// The head of a layer: the bounds of its points as the producer gave them, its scale, aspect and geo
// code, and the extents derived from them for a size. Readers of points place a layer with a geo code
// on the origin with these settings.
#pragma once

#include "c4d.h"

// Positions are stored in the host's axes (y up), the bounds in the source's (x east, y north, z up):
// minX/maxX bound a stored position's first component, minZ/maxZ its second, minY/maxY its third.
struct LayerSettings {
  // Derived by ComputeLayerExtents.
  Float64 halfWidth = 0.0;
  Float64 negHalfWidth = 0.0;
  Float64 halfDepth = 0.0;
  Float64 negHalfDepth = 0.0;
  Float64 width = 0.0;  // the size the extents were last computed for
  Float64 depth = 0.0;  // width * aspect
  Float64 zExtent = 0.0;
  // Set by the producer of the layer.
  Float64 maxY = 0.0;
  Float64 minX = 0.0;
  Float64 minY = 0.0;
  Float64 maxX = 0.0;
  Float64 minZ = 0.0;
  Float64 maxZ = 0.0;
  // Derived.
  Float64 xExtent = 0.0;
  Float64 yExtent = 0.0;
  // Set by the producer.
  Float64 scale = 1.0;   // factor of heightScale
  Float64 aspect = 1.0;  // depth / width
  // Derived.
  Float64 heightScale = 0.0;  // width / 200 * scale
  // 0 none; 1 points without a geographic reference; otherwise the source's geographic code.
  UInt16 geoCode = 0;
  Bool extentsComputed = false;
};

void InitLayerSettings(LayerSettings& settings);

// Computes the derived fields for a size. A width or depth that is not a finite number (a size beyond
// the doubles' range, the aspect of a single point or of points that share one x) is 0.
void ComputeLayerExtents(LayerSettings& settings, Float64 size);

// Places a stored position by the settings: a layer with a geo code has its footprint centred on the
// origin with the computed width and depth and its lowest point at height 0; without a geo code the
// position stays as stored. With finite positions and size the result is finite: an axis whose extent is 0 (a
// single point, a line along an axis) places its points at the centre of that axis, and a height
// scale that is not a finite number keeps the stored height.
Vector PlaceGeoPosition(const LayerSettings& settings, const Vector& stored);
