#include "scanner/scan_ray_store.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "scanner/scan_pattern.h"

namespace {

// A ray's hit list starts small and doubles up to the most hits a ray may keep, so that a large
// maxHits costs memory only where rays meet that many surfaces.
constexpr Int32 kFirstHitCapacity = 4;
// The hits of a scan become one layer, whose point count is an Int32.
constexpr Int64 kMostHitsPerScan = std::numeric_limits<Int32>::max();

// Whether the matrix turns unit vectors into unit vectors (orthonormal axes, up to rounding).
Bool KeepsLengths(const Matrix& m) {
  constexpr Float kTolerance = 1e-12;
  const auto near = [](Float a, Float b) { return std::abs(a - b) <= kTolerance; };
  return near(Dot(m.v1, m.v1), 1.0) && near(Dot(m.v2, m.v2), 1.0) && near(Dot(m.v3, m.v3), 1.0) &&
         near(Dot(m.v1, m.v2), 0.0) && near(Dot(m.v2, m.v3), 0.0) && near(Dot(m.v1, m.v3), 0.0);
}

void Fill(ScanRay* rays, ScannerSetup& setup) {
  const Matrix& placement = setup.placement;
  // A scaling placement would scale the directions, and with them every distance the scan measures.
  const Bool renormalise = !KeepsLengths(placement);
  const Float fc = 1.0 / setup.columns;
  const Float fr = 1.0 / setup.rows;
  const Float hSpan = setup.hMax - setup.hMin;
  const Float vSpan = setup.vMax - setup.vMin;
  ScanRay* next = rays;
  const auto place = [&](Int32 c, Int32 r) {
    const Float u = c * fc;
    const Float w = r * fr;
    Vector origin, direction;
    MakeScanRay(setup, setup.hMin + hSpan * u, setup.vMin + vSpan * w, u, w, origin, direction);
    const Vector turned = placement.TransformDirection(direction);
    ::new (next++) ScanRay{placement * origin, renormalise ? turned.GetNormalized() : turned};
  };
  if (setup.columnsFirst) {
    for (Int32 c = 0; c < setup.columns; ++c)
      for (Int32 r = 0; r < setup.rows; ++r)
        place(c, r);
  } else {
    for (Int32 r = 0; r < setup.rows; ++r)
      for (Int32 c = 0; c < setup.columns; ++c)
        place(c, r);
  }
}

// Room for one more hit in the ray's list; false when it is full or cannot grow.
Bool MakeRoom(ScanRayStore& store, ScanRay& ray, Int32 maxHits) {
  if (ray.hitCount >= maxHits) return false;
  if (ray.hitCount < ray.hitCapacity) return true;
  const Int32 capacity = ray.hitCapacity == 0
                             ? std::min(maxHits, kFirstHitCapacity)
                             : static_cast<Int32>(std::min<Int64>(Int64{ray.hitCapacity} * 2, maxHits));
  ScanHit* const grown = ReallocMem(ray.hits, capacity);
  if (!grown) return false;
  if (!ray.hits) store.hitLists.fetch_add(1, std::memory_order_relaxed);
  ray.hits = grown;
  ray.hitCapacity = capacity;
  return true;
}

// Writes a hit into the ray's list, which has room for it, and counts it into the tally.
void AddHit(ScanRay& ray, const ScanHit& hit, const Vector& point, ScanTally& tally) {
  const Int32 index = ray.hitCount++;
  ray.hits[index] = hit;
  tally.box.Grow(point);
  ++tally.hits;
  tally.highestHitIndex = std::max(tally.highestHitIndex, index);
  tally.minHitDistance = std::min(tally.minHitDistance, hit.distance);
  tally.maxHitDistance = std::max(tally.maxHitDistance, hit.distance);
}

// Adds the tally to the store's figures; the caller holds the store's lock.
void Merge(ScanRayStore& store, const ScanTally& tally) {
  if (tally.hits == 0) return;
  store.box.Grow(tally.box);
  store.hitTotal += tally.hits;
  store.highestHitIndex = std::max(store.highestHitIndex, tally.highestHitIndex);
  store.minHitDistance = std::min(store.minHitDistance, tally.minHitDistance);
  store.maxHitDistance = std::max(store.maxHitDistance, tally.maxHitDistance);
}

// Ends the run under the store's lock: its hits counted, its room given back.
void EndRun(ScanRayStore& store, ScanRayRun& run) {
  Merge(store, run.tally);
  store.reservedHits -= run.room;
  run = ScanRayRun{};
}

}  // namespace

ScanRayStore::~ScanRayStore() {
  FreeScanRays(*this);
}

Bool BuildScanRayGrid(ScanRayStore& store, const BaseContainer* data, const Matrix& placement,
                      ScanGridProblem* problem) {
  FreeScanRays(store);
  ScannerSetup setup;
  InitScannerSetup(setup);
  const Bool read = ReadScannerSettings(setup, data, placement);
  if (problem) *problem = setup.problem;
  const Int64 count = CountScanRays(setup);
  if (!read || count == 0) return false;
  ScanRay* const rays = NewMem<ScanRay>(count);
  if (!rays) {
    if (problem) *problem = ScanGridProblem::kNoMemory;
    return false;
  }
  Fill(rays, setup);
  const maxon::ScopedLock hold(store.lock);
  store.rays = rays;
  store.rayCount = count;
  store.nextRay = 0;
  return true;
}

ScanRay* NextScanRay(ScanRayStore& store, Int64* index) {
  const maxon::ScopedLock hold(store.lock);
  if (store.nextRay >= store.rayCount) return nullptr;
  if (index) *index = store.nextRay;
  return store.rays + store.nextRay++;
}

void FreeScanRays(ScanRayStore& store) {
  const maxon::ScopedLock hold(store.lock);
  if (store.hitLists.exchange(0) > 0)
    for (Int64 i = 0; i < store.rayCount; ++i)
      if (store.rays[i].hits) DeleteMem(store.rays[i].hits);
  DeleteMem(store.rays);
  store.rayCount = 0;
  store.nextRay = 0;
  store.hitTotal = 0;
  store.highestHitIndex = 0;
  store.box.Reset();
  store.minHitDistance = 1e308;
  store.maxHitDistance = -1e308;
  store.reservedHits = 0;
}

Bool TakeScanRayRun(ScanRayStore& store, Int64 most, Int32 maxHits, ScanRayRun& run) {
  const maxon::ScopedLock hold(store.lock);
  EndRun(store, run);
  const Int64 count = std::min(std::max<Int64>(most, 1), store.rayCount - store.nextRay);
  if (count <= 0) return false;
  run.rays = store.rays + store.nextRay;
  run.first = store.nextRay;
  run.count = count;
  store.nextRay += count;
  const Int64 free = kMostHitsPerScan - store.hitTotal - store.reservedHits;
  run.room = std::clamp<Int64>(count * std::max(maxHits, 0), 0, std::max<Int64>(free, 0));
  store.reservedHits += run.room;
  return true;
}

void EndScanRayRun(ScanRayStore& store, ScanRayRun& run) {
  const maxon::ScopedLock hold(store.lock);
  EndRun(store, run);
}

Bool StoreScanHit(ScanRayStore& store, ScanRayRun& run, ScanRay& ray, Int32 maxHits, const ScanHit& hit,
                  const Vector& point) {
  if (run.tally.hits >= run.room || !MakeRoom(store, ray, maxHits)) return false;
  AddHit(ray, hit, point, run.tally);
  return true;
}
