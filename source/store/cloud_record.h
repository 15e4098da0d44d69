// One point cloud of a document: its layers in sets, the key the objects name it by, and its mark
// while the store is written; with the queries on its layers.
#pragma once

#include <array>

#include "c4d.h"
#include "store/cache_set.h"

inline constexpr Int32 kNoCloudKey = -1;
// The classes whose presence a record reports: 0 to 31, those with entries of their own on the object.
inline constexpr Int32 kRecordClassCount = 32;

struct CloudRecord {
  maxon::BaseArray<CacheSet> sets;
  Int32 key = kNoCloudKey;
  // Set while the store is written for the records some object still holds.
  Bool marked = false;
};

using ClassPresenceTable = std::array<Bool, kRecordClassCount>;

// Empty sets, key -1, not marked.
void InitCloudRecord(CloudRecord& record);
// Frees every set of the record and empties the set array.
void FreeCloudRecord(CloudRecord& record);
// Makes target's sets a deep copy of source's; key and mark of target stay. False when a set or an
// array cannot be allocated (target then holds what was copied so far).
Bool CopyCloudRecord(const CloudRecord& source, CloudRecord& target);
// Layers and points over all sets (each at most the largest Int32).
Int32 CountCloudLayers(const CloudRecord& record);
Int32 CountCloudPoints(const CloudRecord& record);
// The layer with index k inside the first set that has more than k layers (the index counts within a
// set), or nullptr.
CacheLayer* GetCloudLayer(CloudRecord& record, Int32 k);
const CacheLayer* GetCloudLayer(const CloudRecord& record, Int32 k);
// The geo code of GetCloudLayer(record, k); 0 for the codes 0 and 1 and when there is no such layer.
Int32 GetLayerGeoCode(const CloudRecord& record, Int32 k);
// The lowest and highest class of the layers with points, and which of the classes 0 to 31 occur
// (every output optional). Both are 0 when no layer has points. True when the highest class is above 0.
Bool GetLayerClassRange(const CloudRecord& record, Int32* minClass, Int32* maxClass,
                        ClassPresenceTable* present);
