/*
 * Queries and copies a CloudRecord's sets; counts sum in Int64 and are clamped to the largest
 * Int32.
 */
#include "store/cloud_record.h"

#include <algorithm>
#include <limits>

namespace {

Int32 ClampToInt32(Int64 value) {
  return static_cast<Int32>(std::min<Int64>(value, std::numeric_limits<Int32>::max()));
}

}  // namespace

void InitCloudRecord(CloudRecord& record) {
  FreeCloudRecord(record);
  record.key = kNoCloudKey;
  record.marked = false;
}

void FreeCloudRecord(CloudRecord& record) {
  record.sets.Reset();
}

Bool CopyCloudRecord(const CloudRecord& source, CloudRecord& target) {
  // Self-copy returns early: CopyCacheSet frees its target first and would empty the source.
  if (&source == &target) return true;
  // Surplus target sets are destroyed by the resize, their destructors freeing their layers.
  if (!target.sets.Resize(source.sets.GetCount())) return false;
  for (Int i = 0; i < source.sets.GetCount(); ++i) {
    if (!CopyCacheSet(source.sets[i], target.sets[i])) return false;
  }
  return true;
}

Int32 CountCloudLayers(const CloudRecord& record) {
  Int64 layers = 0;
  for (const CacheSet& set : record.sets)
    layers += set.layers.GetCount();
  return ClampToInt32(layers);
}

Int32 CountCloudPoints(const CloudRecord& record) {
  Int64 points = 0;
  for (const CacheSet& set : record.sets)
    points += CountSetPoints(set);
  return ClampToInt32(points);
}

const CacheLayer* GetCloudLayer(const CloudRecord& record, Int32 k) {
  if (k < 0) return nullptr;
  for (const CacheSet& set : record.sets) {
    // k counts within one set: with sets of 2 and 5 layers, k 3 gives the second set's layer 3.
    if (set.layers.GetCount() > k) return &set.layers[k];
  }
  return nullptr;
}

CacheLayer* GetCloudLayer(CloudRecord& record, Int32 k) {
  return const_cast<CacheLayer*>(GetCloudLayer(static_cast<const CloudRecord&>(record), k));
}

Int32 GetLayerGeoCode(const CloudRecord& record, Int32 k) {
  const CacheLayer* const layer = GetCloudLayer(record, k);
  // Code 1 and below give 0; 7 stays 7.
  if (!layer || layer->settings.geoCode <= 1) return 0;
  return layer->settings.geoCode;
}

Bool GetLayerClassRange(const CloudRecord& record, Int32* minClass, Int32* maxClass,
                        ClassPresenceTable* present) {
  if (present) present->fill(false);
  // Sentinels that any class read from a signed byte replaces.
  Int32 lowest = 9999999;
  Int32 highest = -999999;
  for (const CacheSet& set : record.sets) {
    for (const CacheLayer& layer : set.layers) {
      if (layer.count == 0) continue;
      const Int32 cls = GetLayerClass(layer);
      lowest = std::min(lowest, cls);
      highest = std::max(highest, cls);
      // Classes outside 0 to 31, such as the negative ones, widen the range but are not marked
      // present.
      if (present && cls >= 0 && cls < kRecordClassCount) (*present)[static_cast<size_t>(cls)] = true;
    }
  }
  // No sets, or no layer with points (sentinels untouched), gives 0 and 0.
  if (record.sets.IsEmpty() || (lowest != 0 && lowest > highest)) {
    lowest = 0;
    highest = 0;
  }
  if (minClass) *minClass = lowest;
  if (maxClass) *maxClass = highest;
  // Layers all of class 0 give false.
  return highest > 0;
}
