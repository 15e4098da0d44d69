// A stored layer: one batch of points (one file, one class of a split file, or one scan) with its
// head, four reserved values, the frame it was scanned from and its point arrays.
#pragma once

#include <array>

#include "c4d.h"
#include "geometry/bounding_box.h"
#include "store/layer_settings.h"
#include "store/scan_frame.h"

struct LayerBuildRecord;

// Point word bits besides the class in the low byte.
inline constexpr UInt16 kPointWordHasColour = 0x0400;
// Every point of a filled layer has this spare word.
inline constexpr UInt16 kSpareWordFill = 0xFFFF;

// Layers are moved as raw bytes inside their set and own their arrays through plain pointers, which
// FreeCacheLayerArrays releases; count > 0 means the four arrays exist.
struct CacheLayer {
  LayerSettings settings;
  // Saved, loaded and copied with the layer; nothing sets or interprets them.
  std::array<Float64, 4> reserved{};
  ScanFrame scanFrame;
  BoundingBox box;  // as the producer gave it
  Int32 count = 0;
  Vector* positions = nullptr;   // host axes, object space
  Vector32* colours = nullptr;   // linear RGB
  UInt16* pointWords = nullptr;  // low byte the class, high byte the flags
  UInt16* spareWords = nullptr;
};

static_assert(sizeof(Vector) == 3 * sizeof(Float64) && sizeof(Vector32) == 3 * sizeof(Float32),
              "point arrays are stored as plain runs of floats");

// A blank layer: fresh settings, blank scan frame, empty box, no points.
void InitCacheLayer(CacheLayer& layer);
// Releases the four arrays; count 0 and an empty box. Settings, reserved values and frame stay.
void FreeCacheLayerArrays(CacheLayer& layer);
// Gives the layer arrays for count points (contents undefined) after releasing its old ones; false,
// with the layer left without arrays, when the memory cannot be had.
Bool AllocCacheLayerArrays(CacheLayer& layer, Int32 count);
// Makes the layer the stored form of the build record, its positions transformed by the matrix.
Bool FillCacheLayer(CacheLayer& layer, const Matrix& matrix, const LayerBuildRecord& build);
// The same, the layer taking over the build record's three arrays (unit matrix); the build record is
// left without arrays. False, with the layer left without arrays, when the record misses an array or
// the spare words cannot be had.
Bool TakeCacheLayer(CacheLayer& layer, LayerBuildRecord& build);
// Makes target, a freshly constructed layer, a copy of source with arrays of its own. The derived
// settings are not copied: readers compute them before use.
Bool CopyCacheLayer(const CacheLayer& source, CacheLayer& target);
// The layer's class: the low byte of its first point word read as a signed 8-bit number (classes
// 128 to 255 come out negative). Only for layers with points.
Int32 GetLayerClass(const CacheLayer& layer);
