// A group of layers in a cloud record.
#pragma once

#include "c4d.h"
#include "store/cache_layer.h"
#include "store/dynamicbuffer.h"

inline constexpr Int64 kCacheSetBlockSize = 32;

// Owns its layers and their arrays; they are released when the set is freed or destroyed.
struct CacheSet {
  CacheSet() = default;
  CacheSet(const CacheSet&) = delete;
  CacheSet& operator=(const CacheSet&) = delete;
  CacheSet(CacheSet&& other) noexcept = default;
  CacheSet& operator=(CacheSet&& other) noexcept;
  ~CacheSet();

  DynamicBuffer<CacheLayer> layers{kCacheSetBlockSize};
};

// Makes the set empty (its layers freed) with block size 32.
void InitCacheSet(CacheSet& set);
// Releases every layer's arrays and then the layers' block.
void FreeCacheSet(CacheSet& set);
// Makes target's layers copies of source's; false when the layers or an array cannot be allocated
// (layers not yet copied stay blank).
Bool CopyCacheSet(const CacheSet& source, CacheSet& target);
// The points of all layers of the set (at most the largest Int32).
Int32 CountSetPoints(const CacheSet& set);
// Adds one blank layer at the end of the set; nothing when it cannot be added.
CacheLayer* AddBlankCacheLayer(CacheSet& set);
// Adds one layer at the end of the set and fills it from the build record.
Bool AppendCacheLayer(CacheSet& set, const Matrix& matrix, const LayerBuildRecord& build);
