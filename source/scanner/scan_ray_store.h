// The rays of one scan in world space with their hits, under a spinlock: built at the start of a
// render, handed out one at a time to the render threads, emptied after the hand-over.
#pragma once

#include <atomic>

#include "c4d.h"
#include "geometry/bounding_box.h"
#include "maxon/spinlock.h"
#include "scanner/scan_ray.h"
#include "scanner/scanner_setup.h"

struct ScanRayStore {
  ScanRayStore() = default;
  ScanRayStore(const ScanRayStore&) = delete;
  ScanRayStore& operator=(const ScanRayStore&) = delete;
  ~ScanRayStore();

  maxon::Spinlock lock;  // guards every member below while render threads run
  ScanRay* rays = nullptr;
  Int64 rayCount = 0;
  Int64 nextRay = 0;
  Int64 hitTotal = 0;
  Int32 highestHitIndex = 0;  // largest index within a ray's hit list that holds a hit
  BoundingBox box;            // of every stored hit point
  Float minHitDistance = 1e308;
  Float maxHitDistance = -1e308;
  std::atomic<Int64> hitLists{0};  // rays that own a hit list (none: nothing to free ray by ray)
};

// Replaces the store's rays by the grid the settings give, placed by the matrix (directions of unit
// length, whatever the matrix scales). False, with an empty store, when the settings give no grid
// (the cause in *problem when asked) or the rays cannot be allocated.
Bool BuildScanRayGrid(ScanRayStore& store, const BaseContainer* data, const Matrix& placement,
                      ScanGridProblem* problem = nullptr);
// The next ray to trace and its index, or nullptr when every ray has been handed out.
ScanRay* NextScanRay(ScanRayStore& store, Int64* index = nullptr);
// Frees every ray's hits and the rays; counters 0, box and distance bounds empty.
void FreeScanRays(ScanRayStore& store);

// Stores a hit of a ray that this thread traces: at most maxHits per ray, and no more in the store
// than a layer can take. Counts it with its point and distance into the store's figures. False when
// the hit was dropped (full, or no memory for the ray's hit list).
Bool StoreScanHit(ScanRayStore& store, ScanRay& ray, Int32 maxHits, const ScanHit& hit, const Vector& point);
