/*
 * Frees, copies, counts and extends the layer buffers of cache sets; the buffer moves layers as
 * bytes and its element destructor frees no arrays, so each path that drops layers calls
 * FreeCacheLayerArrays first.
 */
#include "store/cache_set.h"

#include <algorithm>
#include <limits>

CacheSet& CacheSet::operator=(CacheSet&& other) noexcept {
  if (this != &other) {
    // Freed first: the buffer's own release would leave these layers' arrays allocated.
    FreeCacheSet(*this);
    layers = std::move(other.layers);
  }
  return *this;
}

CacheSet::~CacheSet() {
  FreeCacheSet(*this);
}

void InitCacheSet(CacheSet& set) {
  // Freed first because the block size can change only while no block is held.
  FreeCacheSet(set);
  set.layers.SetBlockSize(kCacheSetBlockSize);
}

void FreeCacheSet(CacheSet& set) {
  for (CacheLayer& layer : set.layers)
    FreeCacheLayerArrays(layer);
  set.layers.Free();
}

Bool CopyCacheSet(const CacheSet& source, CacheSet& target) {
  FreeCacheSet(target);
  // Every slot is constructed blank, as CopyCacheLayer expects.
  if (!target.layers.Resize(source.layers.GetCount(), true)) return false;
  for (Int64 i = 0; i < source.layers.GetCount(); ++i) {
    if (!CopyCacheLayer(source.layers[i], target.layers[i])) return false;
  }
  return true;
}

Int32 CountSetPoints(const CacheSet& set) {
  Int64 points = 0;
  for (const CacheLayer& layer : set.layers)
    points += layer.count;
  return static_cast<Int32>(std::min<Int64>(points, std::numeric_limits<Int32>::max()));
}

CacheLayer* AddBlankCacheLayer(CacheSet& set) {
  const Int64 end = set.layers.GetCount();
  if (!set.layers.Insert(end, 1, true, true)) return nullptr;
  return &set.layers[end];
}

Bool AppendCacheLayer(CacheSet& set, const Matrix& matrix, const LayerBuildRecord& build) {
  CacheLayer* const layer = AddBlankCacheLayer(set);
  return layer && FillCacheLayer(*layer, matrix, build);
}
