// What every point reader reports of the box of the points it read: the bounds in the file's axes,
// the aspect of the footprint and the scale that fits its width to the object's size.
#pragma once

#include "c4d.h"
#include "store/layer_settings.h"

inline void WriteReaderExtents(LayerSettings& settings, const Vector& min, const Vector& max, Float64 size) {
  settings.maxY = max.y;
  settings.minX = min.x;
  settings.minY = min.y;
  settings.maxX = max.x;
  settings.minZ = min.z;
  settings.maxZ = max.z;
  settings.aspect = (max.y - min.y) / (max.x - min.x);
  settings.scale = 1.0 / ((max.x - min.x) / size);
}
