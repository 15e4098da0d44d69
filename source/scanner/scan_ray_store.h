// The rays of one scan in world space with their hits, under a spinlock: built at the start of a
// render, handed out one at a time to the render threads, emptied after the hand-over.
#pragma once

#include <atomic>

#include "c4d.h"
#include "geometry/bounding_box.h"
#include "maxon/spinlock.h"
#include "scanner/scan_ray.h"
#include "scanner/scanner_setup.h"

// What hits add to a store's figures: their number, the highest index one took in its ray's list, the
// box of their points and the range of their distances.
struct ScanTally {
  Int64 hits = 0;
  Int32 highestHitIndex = 0;
  BoundingBox box;
  Float minHitDistance = 1e308;
  Float maxHitDistance = -1e308;
};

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
  // The most hits the scan keeps (what a layer takes) and the memory they may take (what the machine
  // holds beside the rays), with the hits and bytes used so far, counted as each hit is stored so that
  // no thread holds room it may not use.
  Int64 hitBudget = 0;
  Int64 hitByteBudget = 0;
  std::atomic<Int64> storedHits{0};
  std::atomic<Int64> hitBytes{0};
  std::atomic<Bool> budgetReached{false};  // a hit was dropped because the budget was used up
  std::atomic<Int64> hitLists{0};          // rays that own a hit list (none: nothing to free ray by ray)
};

// A run of consecutive rays that one render thread traces, with what its hits add to the store's
// figures until they are merged.
struct ScanRayRun {
  ScanRay* rays = nullptr;
  Int64 first = 0;  // the store index of rays[0]
  Int64 count = 0;
  ScanTally tally;
};

// Whether a ray can start at the point: the renderer's ray tracer works in single precision and takes
// no coordinate beyond about 1.8e18, nor one that is not a number.
Bool IsTraceable(const Vector& point);

// Replaces the store's rays by the grid the settings give, placed by the matrix (directions of unit
// length, whatever the matrix scales). False, with an empty store, when the settings give no grid, a
// ray that cannot be traced (the cause in *problem when asked) or the rays cannot be allocated.
Bool BuildScanRayGrid(ScanRayStore& store, const BaseContainer* data, const Matrix& placement,
                      ScanGridProblem* problem = nullptr);
// The next ray to trace and its index, or nullptr when every ray has been handed out.
ScanRay* NextScanRay(ScanRayStore& store, Int64* index = nullptr);
// Merges the run's hits into the store's figures and takes the next run of at most `most` rays. False,
// with an empty run, once every ray has been handed out. Taking rays a run at a time keeps the render
// threads off the store's lock.
Bool TakeScanRayRun(ScanRayStore& store, Int64 most, ScanRayRun& run);
// Merges the run's hits into the store's figures; the run is empty after.
void EndScanRayRun(ScanRayStore& store, ScanRayRun& run);
// Stores a hit of a ray of the run that this thread traces: at most maxHits per ray, and no more than
// the store's hit budget in all. Counts it with its point and distance into the run's tally. False
// when the hit was dropped (full, budget used up, or no memory for the ray's hit list).
Bool StoreScanHit(ScanRayStore& store, ScanRayRun& run, ScanRay& ray, Int32 maxHits, const ScanHit& hit,
                  const Vector& point);
// Frees every ray's hits and the rays; counters 0, box and distance bounds empty.
void FreeScanRays(ScanRayStore& store);
