// The point store's form in scene files: level 2, the number of records and the records that objects
// still hold, each with its sets and layers, value by value in a fixed order.
#pragma once

#include "c4d.h"

class SparvoDataHook;
struct CloudRecord;
struct CacheSet;
struct CacheLayer;
struct ScanFrame;

inline constexpr Int32 kStoreFileLevel = 2;

// Writes level 2, the count and then every marked record of the store in order (MarkLiveCloudRecords
// marks them first). False at the first value that cannot be written.
Bool WriteCloudStore(HyperFile& hf, const SparvoDataHook& hook, Int32 markedCount);
Bool WriteCloudRecord(HyperFile& hf, const CloudRecord& record);
// The layers' own results are not looked at: a layer that cannot be written leaves the stream failed.
Bool WriteCacheSet(HyperFile& hf, const CacheSet& set);
Bool WriteCacheLayer(HyperFile& hf, const CacheLayer& layer);
Bool WriteScanFrame(HyperFile& hf, const ScanFrame& frame);

// Reads the level and the records and adds them to the store. A stream without a level of at least
// 2 or without a count holds no store and is read as an empty one. False at the first record that
// cannot be read whole (what was read stays) and for counts that the rest of the stream cannot hold
// (nothing is allocated for them).
Bool ReadCloudRecords(HyperFile& hf, SparvoDataHook& hook);
Bool ReadCloudRecord(HyperFile& hf, CloudRecord& record);
Bool ReadCacheSet(HyperFile& hf, CacheSet& set);
Bool ReadCacheLayer(HyperFile& hf, CacheLayer& layer);
Bool ReadScanFrame(HyperFile& hf, ScanFrame& frame);
