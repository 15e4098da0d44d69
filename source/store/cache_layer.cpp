/*
 * Builds, takes over, copies and frees the plain-pointer arrays of a CacheLayer. Every filling
 * path first releases the layer's old arrays, and count is set only after the arrays exist, so
 * count > 0 keeps meaning that all four arrays are there.
 */
#include "store/cache_layer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "store/layer_build_record.h"

namespace {

void ReleaseArrays(CacheLayer& layer) {
  DeleteMem(layer.positions);
  DeleteMem(layer.colours);
  DeleteMem(layer.pointWords);
  DeleteMem(layer.spareWords);
}

template <typename T>
void CopyElements(T* target, const T* source, Int32 count) {
  // The guard keeps memcpy from seeing the null arrays of an empty layer.
  if (count > 0) std::memcpy(target, source, static_cast<size_t>(count) * sizeof(T));
}

}  // namespace

void InitCacheLayer(CacheLayer& layer) {
  layer = CacheLayer{};
}

void FreeCacheLayerArrays(CacheLayer& layer) {
  ReleaseArrays(layer);
  layer.count = 0;
  layer.box.Reset();
}

Bool AllocCacheLayerArrays(CacheLayer& layer, Int32 count) {
  FreeCacheLayerArrays(layer);
  // Zero points succeed with no arrays; a negative count fails.
  if (count <= 0) return count == 0;
  layer.positions = NewMem<Vector>(count);
  layer.colours = NewMem<Vector32>(count);
  layer.pointWords = NewMem<UInt16>(count);
  layer.spareWords = NewMem<UInt16>(count);
  // All four or none: a partial allocation is released.
  if (!layer.positions || !layer.colours || !layer.pointWords || !layer.spareWords) {
    ReleaseArrays(layer);
    return false;
  }
  return true;
}

Bool FillCacheLayer(CacheLayer& layer, const Matrix& matrix, const LayerBuildRecord& build) {
  if (!AllocCacheLayerArrays(layer, build.count)) return false;
  const Int32 count = std::max(build.count, 0);
  for (Int32 i = 0; i < count; ++i)
    layer.positions[i] = matrix * build.positions[i];
  if (build.colours) {
    CopyElements(layer.colours, build.colours, count);
  } else {
    // Missing colours become black (all zero).
    std::fill_n(layer.colours, count, Vector32());
  }
  if (build.pointWords) {
    CopyElements(layer.pointWords, build.pointWords, count);
  } else {
    // Without point words every point gets class 0 with the colour flag.
    std::fill_n(layer.pointWords, count, kPointWordHasColour);
  }
  std::fill_n(layer.spareWords, count, kSpareWordFill);
  layer.count = count;
  layer.box = build.box;
  layer.scanFrame = build.scanFrame;
  layer.settings = build.settings;
  return true;
}

Bool TakeCacheLayer(CacheLayer& layer, LayerBuildRecord& build) {
  FreeCacheLayerArrays(layer);
  const Int32 count = std::max(build.count, 0);
  // The spare words are allocated before anything is taken, so on failure nothing has moved into
  // the layer and the record's own free releases its arrays.
  UInt16* spareWords = count > 0 ? NewMem<UInt16>(count) : nullptr;
  const Bool whole = build.positions && build.colours && build.pointWords && spareWords;
  if (count > 0 && !whole) {
    DeleteMem(spareWords);
    FreeLayerBuildRecord(build);
    return false;
  }
  if (count > 0) {
    // exchange clears the record's pointers, so the record no longer points at arrays the layer
    // now owns when it is freed below.
    layer.positions = std::exchange(build.positions, nullptr);
    layer.colours = std::exchange(build.colours, nullptr);
    layer.pointWords = std::exchange(build.pointWords, nullptr);
    layer.spareWords = spareWords;
    std::fill_n(layer.spareWords, count, kSpareWordFill);
  }
  FreeLayerBuildRecord(build);
  layer.count = count;
  layer.box = build.box;
  layer.scanFrame = build.scanFrame;
  layer.settings = build.settings;
  return true;
}

Bool CopyCacheLayer(const CacheLayer& source, CacheLayer& target) {
  if (!AllocCacheLayerArrays(target, source.count)) return false;
  const Int32 count = std::max(source.count, 0);
  CopyElements(target.positions, source.positions, count);
  CopyElements(target.colours, source.colours, count);
  CopyElements(target.pointWords, source.pointWords, count);
  CopyElements(target.spareWords, source.spareWords, count);
  target.count = count;
  target.box = source.box;
  target.scanFrame = source.scanFrame;
  target.reserved = source.reserved;
  // Only these nine settings are copied; the rest keep target's fresh values.
  LayerSettings& to = target.settings;
  const LayerSettings& from = source.settings;
  to.maxY = from.maxY;
  to.minX = from.minX;
  to.minY = from.minY;
  to.maxX = from.maxX;
  to.minZ = from.minZ;
  to.maxZ = from.maxZ;
  to.scale = from.scale;
  to.aspect = from.aspect;
  to.geoCode = from.geoCode;
  return true;
}

Int32 GetLayerClass(const CacheLayer& layer) {
  // A low byte of 200 reads as -56. Reads pointWords[0], so the layer must have points.
  return static_cast<std::int8_t>(layer.pointWords[0] & 0xFF);
}
