// Layers for tests: build records with recognisable points, sets of layers by class, and the classes
// a set holds.
#pragma once

#include <vector>

#include "c4d.h"
#include "store/cache_set.h"
#include "store/cloud_record.h"
#include "store/layer_build_record.h"

namespace layerfixtures {

// Marks a blank layer (count 0) in the lists of classes below.
inline constexpr Int32 kBlank = -1000;

// count points of one class: positions (i + shift, 2i + 1, -i), colours (i, i + 0.5, 1) / count,
// point words class | has-colour, the box of the positions and bounds that match it.
inline void FillBuild(LayerBuildRecord& build, Int32 count, UInt16 cls, Float shift = 0.0) {
  InitLayerBuildRecord(build);
  if (!AllocLayerBuildArrays(build, count)) return;
  for (Int32 i = 0; i < count; ++i) {
    build.positions[i] = Vector(i + shift, 2.0 * i + 1.0, -i);
    const auto f = static_cast<Float32>(i);
    build.colours[i] = Vector32(f, f + 0.5f, 1.0f) * (1.0f / static_cast<Float32>(count));
    build.pointWords[i] = static_cast<UInt16>((cls & 0xFF) | 0x0400);
    build.box.Grow(build.positions[i]);
  }
  build.settings.minX = shift;
  build.settings.maxX = shift + count - 1;
  build.settings.minZ = 1.0;
  build.settings.maxZ = 2.0 * count - 1.0;
  build.settings.minY = -(count - 1.0);
  build.settings.maxY = 0.0;
}

// Appends one layer of each class to the set (kBlank appends a layer without points).
inline void AppendLayers(CacheSet& set, const std::vector<Int32>& classes, Int32 points = 3) {
  for (const Int32 cls : classes) {
    LayerBuildRecord build;
    if (cls != kBlank) FillBuild(build, points, static_cast<UInt16>(cls));
    AppendCacheLayer(set, Matrix(), build);
  }
}

inline std::vector<Int32> Classes(const CacheSet& set) {
  std::vector<Int32> classes;
  for (const CacheLayer& layer : set.layers)
    classes.push_back(layer.count > 0 ? GetLayerClass(layer) : kBlank);
  return classes;
}

}  // namespace layerfixtures
