// One layer in transit: what the loader and the scanner build and the store turns into a stored
// layer (StoreCacheLayer copies the arrays, so the builder frees the record after storing or sending
// it).
#pragma once

#include "c4d.h"
#include "geometry/bounding_box.h"
#include "store/layer_settings.h"
#include "store/scan_frame.h"

inline constexpr Int32 kNoLayerKey = -1;

struct LayerBuildRecord {
  LayerBuildRecord() = default;
  LayerBuildRecord(const LayerBuildRecord&) = delete;
  LayerBuildRecord& operator=(const LayerBuildRecord&) = delete;
  ~LayerBuildRecord();

  Vector* positions = nullptr;   // host axes
  Vector32* colours = nullptr;   // linear once the layer is complete
  UInt16* pointWords = nullptr;  // low byte the class, high byte the record's flags
  // The loader leaves it at -1; a scan result uses it as its claim state.
  Int32 key = kNoLayerKey;
  Int32 count = 0;
  LayerSettings settings;
  BoundingBox box;
  ScanFrame scanFrame;
};

// Makes the record empty: no arrays, key -1, count 0, fresh settings, an empty box and a blank frame.
void InitLayerBuildRecord(LayerBuildRecord& record);
// Frees the three arrays and sets count 0 and key -1.
void FreeLayerBuildRecord(LayerBuildRecord& record);
// Replaces the arrays by ones for count points (contents undefined); false, with no arrays and count
// 0, when the memory cannot be had.
Bool AllocLayerBuildArrays(LayerBuildRecord& record, Int32 count);
