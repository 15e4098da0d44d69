// Building the vertex buckets from the layers of a cloud record, in parallel.
#include <algorithm>

#include "maxon/parallelfor.h"
#include "points/point_request.h"
#include "store/cloud_record.h"
#include "viewport/first_draw_progress.h"
#include "viewport/vertex_bucket_store.h"

namespace {

// Points a fill job stores: 16 per bucket, so a job reserves its slots with one increment per
// bucket.
constexpr Int32 kPointsPerJob = 16 * kVertexBucketCount;

// Vertices a layer of count points sends to bucket k.
Int32 PointsForBucket(Int32 count, Int32 k) {
  return count / kVertexBucketCount + (k < count % kVertexBucketCount ? 1 : 0);
}

// Sizes every bucket for what the build will send to it, with a fresh array. False at the first
// array that cannot be had.
Bool AllocateBuckets(const CloudRecord& record, VertexBucketStore& store) {
  for (Int32 k = 0; k < kVertexBucketCount; ++k) {
    VertexBucket& bucket = store.buckets[k];
    Int32 capacity = 0;
    for (const CacheSet& set : record.sets)
      for (const CacheLayer& layer : set.layers)
        capacity += PointsForBucket(layer.count, k);
    bucket.count = 0;
    bucket.capacity = 0;
    DeleteMem(bucket.vertices);
    if (capacity == 0) continue;
    bucket.vertices = NewMem<BucketVertex>(capacity);
    if (!bucket.vertices) return false;
    bucket.capacity = capacity;
  }
  return true;
}

// After a failed sizing the buckets it reset hold no vertex: the arrays it made for them go back at
// once; the other buckets keep what they hold.
void ReleaseResetArrays(VertexBucketStore& store) {
  for (VertexBucket& bucket : store.buckets) {
    if (bucket.count != 0) continue;
    DeleteMem(bucket.vertices);
    bucket.capacity = 0;
  }
}

// One layer's fill: where its points go and how they are placed.
struct LayerFill {
  const CacheLayer* layer = nullptr;
  const LayerSettings* placement = nullptr;  // the settings that place the points
  const Matrix* matrix = nullptr;
  Float32 level = 0.0f;
  VertexBucketStore* store = nullptr;
  BoundingBox* box = nullptr;
  maxon::Spinlock* boxLock = nullptr;
};

// Stores the points of one job: every point i goes to bucket i mod 32 into a slot reserved under
// that bucket's lock; the vertices are written outside the lock, and without touching the bucket
// itself again, whose counter the other jobs keep changing. The job's bounds join the box once.
void FillVertexBucketJob(const LayerFill& fill, Int job) {
  const Int32 first = static_cast<Int32>(job) * kPointsPerJob;
  const Int32 end = std::min(first + kPointsPerJob, fill.layer->count);
  BoundingBox bounds;
  for (Int32 k = 0; k < kVertexBucketCount && first + k < end; ++k) {
    VertexBucket& bucket = fill.store->buckets[k];
    const Int32 wanted = (end - first - k + kVertexBucketCount - 1) / kVertexBucketCount;
    BucketVertex* slots = nullptr;
    Int32 room = 0;
    {
      const maxon::ScopedLock held(bucket.lock);
      slots = bucket.vertices + bucket.count;
      room = bucket.capacity - bucket.count;
      bucket.count += std::min(wanted, room);
    }
    // The sizing gives every point a slot; a point without one would be left out.
    const Int32 stored = std::min(wanted, room);
    for (Int32 r = 0; r < stored; ++r) {
      const Int32 i = first + k + r * kVertexBucketCount;
      const Vector p = *fill.matrix * PlaceGeoPosition(*fill.placement, fill.layer->positions[i]);
      const Vector32& colour = fill.layer->colours[i];
      slots[r] = {static_cast<Float32>(p.x),
                  static_cast<Float32>(p.y),
                  static_cast<Float32>(p.z),
                  colour.x,
                  colour.y,
                  colour.z,
                  fill.level};
      bounds.Grow(p);
    }
  }
  if (!bounds.valid) return;
  const maxon::ScopedLock held(*fill.boxLock);
  fill.box->Grow(bounds);
}

void FillLayer(const LayerFill& fill) {
  const Int jobs = (fill.layer->count + kPointsPerJob - 1) / kPointsPerJob;
  maxon::ParallelFor::Static(
      0, jobs, [&fill](Int job) { FillVertexBucketJob(fill, job); }, maxon::PARALLELFOR_USEMAXIMUMTHREADS, 1);
}

}  // namespace

Bool BuildLayerVertexBuffers(CloudRecord& record, GeListNode& object, VertexBucketStore& store, Int32 N,
                             BoundingBox& box, Float64 scale, const Matrix& matrix) {
  box.Reset();
  store.levelMin = INT_MAX;
  store.levelMax = INT_MIN;
  if (!AllocateBuckets(record, store)) {
    ReleaseResetArrays(store);
    return false;
  }

  // A parent point-cloud object with a geo-coded first layer places every layer; otherwise the first
  // geo-coded layer of this record places itself and every layer after it.
  LayerSettings parentPlacement;
  InitLayerSettings(parentPlacement);
  const LayerSettings* reference =
      ParentPlacement(QueryLayerSettings(&record, object, &parentPlacement), parentPlacement);
  maxon::Spinlock boxLock;
  Int64 built = 0;
  for (CacheSet& set : record.sets) {
    Int32 index = 0;
    for (CacheLayer& layer : set.layers) {
      ComputeLayerExtents(layer.settings, scale);
      if (!reference && layer.settings.geoCode != 0) reference = &layer.settings;
      StatusSetText("Building Layer(" + String::IntToString(index++) + " )");
      if (firstdraw::ShowsProgress(N)) firstdraw::ShowBuilding(built, N);
      if (layer.count <= 0 || !layer.pointWords || !layer.positions || !layer.colours) continue;
      const Int32 level = GetLayerClass(layer);
      store.levelMin = std::min(store.levelMin, level);
      store.levelMax = std::max(store.levelMax, level);
      FillLayer({&layer, reference ? reference : &layer.settings, &matrix, static_cast<Float32>(level),
                 &store, &box, &boxLock});
      built += layer.count;
    }
  }
  StatusClear();
  return true;
}
