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

// The status bar while the whole store goes to or comes from a scene file: what is done, and how far,
// after every point array; only for more than kPointsShowingProgress points (or their bytes).
class StoreProgress {
 public:
  // Writing: total is the points of all records to write. Reading: the bytes the stream holds from
  // start, its position when the store begins.
  StoreProgress(Bool writing, Int64 total, Int64 start = 0)
      : writing_(writing), total_(total), start_(start) {}
  ~StoreProgress();
  StoreProgress(const StoreProgress&) = delete;
  StoreProgress& operator=(const StoreProgress&) = delete;

  // Shows the start (0 %) of work that has points or bytes to go.
  void Begin();
  // Writing: an array of count points whose elements take bytesPerPoint of a point's bytes is written.
  void Written(Int64 count, Int64 bytesPerPoint, Int64 pointBytes);
  // Reading: an array was read up to the stream's position; a layer of count points was read whole.
  void ReadTo(Int64 position);
  void LayerRead(Int64 count);

 private:
  Bool Shows() const;
  void Show(Int32 percent);

  Bool writing_;
  Int64 total_;
  Int64 start_;
  Int64 writtenBytes_ = 0;
  Int64 points_ = 0;  // written, or of the layers read whole
  Int32 shownPercent_ = -1;
};

// Writes level 2, the count and then every marked record of the store in order (MarkLiveCloudRecords
// marks them first). False at the first value that cannot be written.
Bool WriteCloudStore(HyperFile& hf, const SparvoDataHook& hook, Int32 markedCount);
Bool WriteCloudRecord(HyperFile& hf, const CloudRecord& record, StoreProgress* progress = nullptr);
// The layers' own results are not looked at: a layer that cannot be written leaves the stream failed.
Bool WriteCacheSet(HyperFile& hf, const CacheSet& set, StoreProgress* progress = nullptr);
Bool WriteCacheLayer(HyperFile& hf, const CacheLayer& layer, StoreProgress* progress = nullptr);
Bool WriteScanFrame(HyperFile& hf, const ScanFrame& frame);

// Reads the level and the records and adds them to the store. A stream without a level of at least
// 2 or without a count holds no store and is read as an empty one. False at the first record that
// cannot be read whole (what was read stays) and for counts that the rest of the stream cannot hold
// (nothing is allocated for them).
Bool ReadCloudRecords(HyperFile& hf, SparvoDataHook& hook);
Bool ReadCloudRecord(HyperFile& hf, CloudRecord& record, StoreProgress* progress = nullptr);
Bool ReadCacheSet(HyperFile& hf, CacheSet& set, StoreProgress* progress = nullptr);
Bool ReadCacheLayer(HyperFile& hf, CacheLayer& layer, StoreProgress* progress = nullptr);
Bool ReadScanFrame(HyperFile& hf, ScanFrame& frame);
