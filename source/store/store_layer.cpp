#include "store/store_layer.h"

#include <optional>

#include "store/cloud_record.h"

namespace {

// The index within its set of the last layer with points of the class, over all sets in order.
std::optional<Int64> FindLastLayerOfClass(const CloudRecord& record, UInt16 key) {
  std::optional<Int64> found;
  for (const CacheSet& set : record.sets) {
    for (Int64 i = 0; i < set.layers.GetCount(); ++i) {
      const CacheLayer& layer = set.layers[i];
      if (layer.count != 0 && GetLayerClass(layer) == key) found = i;
    }
  }
  return found;
}

// Inserts a blank layer where a layer of class key belongs; nothing when no layer can be added.
CacheLayer* AddLayerOfClass(CloudRecord& record, UInt16 key) {
  if (record.sets.IsEmpty()) {
    CacheSet* const set = record.sets.Append();
    return set ? AddBlankCacheLayer(*set) : nullptr;
  }
  CacheSet& last = *record.sets.GetLast();
  const std::optional<Int64> sameClass = FindLastLayerOfClass(record, key);
  if (!sameClass) return AddBlankCacheLayer(last);
  const Int64 at = *sameClass + 1;
  if (!last.layers.Insert(at, 1, true, true)) return AddBlankCacheLayer(last);
  return &last.layers[at];
}

}  // namespace

Bool StoreCacheLayer(CloudRecord& record, const Matrix& matrix, const LayerBuildRecord& build, UInt16 key) {
  CacheLayer* const layer = AddLayerOfClass(record, key);
  return layer && FillCacheLayer(*layer, matrix, build);
}

Bool StoreCacheLayer(CloudRecord& record, LayerBuildRecord&& build, UInt16 key) {
  CacheLayer* const layer = AddLayerOfClass(record, key);
  return layer && TakeCacheLayer(*layer, build);
}
