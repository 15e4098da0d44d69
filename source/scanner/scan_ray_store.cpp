#include "scanner/scan_ray_store.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "scanner/scan_pattern.h"

namespace {

// A ray's hit list starts small and doubles up to the most hits a ray may keep, so that a large
// maxHits costs memory only where rays meet that many surfaces.
constexpr Int32 kFirstHitCapacity = 4;

// Whether the matrix turns unit vectors into unit vectors (orthonormal axes, up to rounding).
Bool KeepsLengths(const Matrix& m) {
  constexpr Float kTolerance = 1e-12;
  const auto near = [](Float a, Float b) { return std::abs(a - b) <= kTolerance; };
  return near(Dot(m.v1, m.v1), 1.0) && near(Dot(m.v2, m.v2), 1.0) && near(Dot(m.v3, m.v3), 1.0) &&
         near(Dot(m.v1, m.v2), 0.0) && near(Dot(m.v2, m.v3), 0.0) && near(Dot(m.v1, m.v3), 0.0);
}

// The farthest a ray may start from the scene's origin along any axis: clear of the single-precision
// tracer's limit (about 1.8e18), where a coordinate still converts to a finite float.
constexpr Float kFarthestRayStart = 1e18;

// Fills the rays; false when a ray cannot be traced (the rays are filled all the same).
Bool Fill(ScanRay* rays, ScannerSetup& setup) {
  const Matrix& placement = setup.placement;
  // A scaling placement would scale the directions, and with them every distance the scan measures.
  const Bool renormalise = !KeepsLengths(placement);
  const Float fc = 1.0 / setup.columns;
  const Float fr = 1.0 / setup.rows;
  const Float hSpan = setup.hMax - setup.hMin;
  const Float vSpan = setup.vMax - setup.vMin;
  ScanRay* next = rays;
  Bool traceable = true;
  const auto place = [&](Int32 c, Int32 r) {
    const Float u = c * fc;
    const Float w = r * fr;
    Vector origin, direction;
    MakeScanRay(setup, setup.hMin + hSpan * u, setup.vMin + vSpan * w, u, w, origin, direction);
    const Vector turned = placement.TransformDirection(direction);
    ScanRay* const ray =
        ::new (next++) ScanRay{placement * origin, renormalise ? turned.GetNormalized() : turned};
    traceable = traceable && IsTraceable(ray->origin) && IsTraceable(ray->direction);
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
  return traceable;
}

// The capacity the ray's list needs for one more hit (its capacity when that has room).
Int32 NeededCapacity(const ScanRay& ray, Int32 maxHits) {
  if (ray.hitCount < ray.hitCapacity) return ray.hitCapacity;
  if (ray.hitCapacity == 0) return std::min(maxHits, kFirstHitCapacity);
  return static_cast<Int32>(std::min<Int64>(Int64{ray.hitCapacity} * 2, maxHits));
}

// Grows the ray's list to the capacity; false when it cannot.
Bool Grow(ScanRayStore& store, ScanRay& ray, Int32 capacity) {
  if (capacity == ray.hitCapacity) return true;
  ScanHit* const grown = ReallocMem(ray.hits, capacity);
  if (!grown) return false;
  if (!ray.hits) store.hitLists.fetch_add(1, std::memory_order_relaxed);
  ray.hits = grown;
  ray.hitCapacity = capacity;
  return true;
}

// What storing one more hit in the ray's list adds to the scan's memory: the hit's share of the
// hand-over and the layer, and the list's growth where it has to grow (with the allocator's block
// header for a new list).
Int64 HitBytes(const ScanRay& ray, Int32 capacity) {
  constexpr Int64 kBlockHeader = 16;
  const Int64 growth = Int64{capacity - ray.hitCapacity} * static_cast<Int64>(sizeof(ScanHit));
  return kScanBytesPerHit + growth + (ray.hitCapacity == 0 ? kBlockHeader : 0);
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

// Ends the run under the store's lock: its hits counted.
void EndRun(ScanRayStore& store, ScanRayRun& run) {
  Merge(store, run.tally);
  run = ScanRayRun{};
}

void GiveBackToBudget(ScanRayStore& store, Int64 bytes) {
  store.storedHits.fetch_sub(1, std::memory_order_relaxed);
  store.hitBytes.fetch_sub(bytes, std::memory_order_relaxed);
}

// Takes one hit and its bytes from the store's budget; false, with the budget marked as reached, when
// either is used up.
Bool TakeFromBudget(ScanRayStore& store, Int64 bytes) {
  const Bool counted = store.storedHits.fetch_add(1, std::memory_order_relaxed) < store.hitBudget;
  const Bool held = store.hitBytes.fetch_add(bytes, std::memory_order_relaxed) + bytes <= store.hitByteBudget;
  if (counted && held) return true;
  GiveBackToBudget(store, bytes);
  store.budgetReached.store(true, std::memory_order_relaxed);
  return false;
}

}  // namespace

Bool IsTraceable(const Vector& point) {
  return std::abs(point.x) <= kFarthestRayStart && std::abs(point.y) <= kFarthestRayStart &&
         std::abs(point.z) <= kFarthestRayStart;
}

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
  ScanRay* rays = NewMem<ScanRay>(count);
  if (!rays) {
    if (problem) *problem = ScanGridProblem::kNoMemory;
    return false;
  }
  if (!Fill(rays, setup)) {
    DeleteMem(rays);
    if (problem) *problem = ScanGridProblem::kOutOfReach;
    return false;
  }
  const maxon::ScopedLock hold(store.lock);
  store.rays = rays;
  store.rayCount = count;
  store.nextRay = 0;
  store.hitBudget = kMostLayerPoints;
  store.hitByteBudget = ScanHitMemory(count);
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
  store.hitBudget = 0;
  store.hitByteBudget = 0;
  store.storedHits.store(0, std::memory_order_relaxed);
  store.hitBytes.store(0, std::memory_order_relaxed);
  store.budgetReached.store(false, std::memory_order_relaxed);
}

Bool TakeScanRayRun(ScanRayStore& store, Int64 most, ScanRayRun& run) {
  const maxon::ScopedLock hold(store.lock);
  EndRun(store, run);
  const Int64 count = std::min(std::max<Int64>(most, 1), store.rayCount - store.nextRay);
  if (count <= 0) return false;
  run.rays = store.rays + store.nextRay;
  run.first = store.nextRay;
  run.count = count;
  store.nextRay += count;
  return true;
}

void EndScanRayRun(ScanRayStore& store, ScanRayRun& run) {
  const maxon::ScopedLock hold(store.lock);
  EndRun(store, run);
}

Bool StoreScanHit(ScanRayStore& store, ScanRayRun& run, ScanRay& ray, Int32 maxHits, const ScanHit& hit,
                  const Vector& point) {
  if (ray.hitCount >= maxHits) return false;
  const Int32 capacity = NeededCapacity(ray, maxHits);
  const Int64 bytes = HitBytes(ray, capacity);
  if (!TakeFromBudget(store, bytes)) return false;
  if (!Grow(store, ray, capacity)) {
    GiveBackToBudget(store, bytes);
    return false;
  }
  AddHit(ray, hit, point, run.tally);
  return true;
}
