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

}  // namespace

Bool StoreCacheLayer(CloudRecord& record, const Matrix& matrix, const LayerBuildRecord& build, UInt16 key) {
  if (record.sets.IsEmpty()) {
    CacheSet* const set = record.sets.Append();
    return set && AppendCacheLayer(*set, matrix, build);
  }
  CacheSet& last = *record.sets.GetLast();
  const std::optional<Int64> sameClass = FindLastLayerOfClass(record, key);
  if (!sameClass) return AppendCacheLayer(last, matrix, build);
  const Int64 at = *sameClass + 1;
  if (!last.layers.Insert(at, 1, true, true)) return AppendCacheLayer(last, matrix, build);
  return FillCacheLayer(last.layers[at], matrix, build);
}
