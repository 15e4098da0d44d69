// The object's render state for the viewport: its points as 32 buckets of 28-byte vertices, built
// from all layers of the cloud record and handed to the host's GPU buffers. Vertex i of a layer goes
// to bucket i mod 32, so every bucket holds an even sample of every layer and the drawing can thin
// the cloud out by drawing every step-th bucket only.
#pragma once

#include <array>
#include <climits>

#include "c4d.h"
#include "geometry/bounding_box.h"
#include "maxon/spinlock.h"
#include "viewport/vertex_bucket_flags.h"

struct CacheLayer;
struct CloudRecord;

inline constexpr Int32 kVertexBucketCount = 32;

// Position after the geo placement and the caller's matrix (host axes, y up), the layer's linear
// colour, and the layer's class as a float: what the vertex-attribute descriptions describe.
struct BucketVertex {
  Float32 x, y, z;
  Float32 r, g, b;
  Float32 level;
};
static_assert(sizeof(BucketVertex) == 28, "a bucket vertex is seven packed floats");

struct VertexBucket {
  // Guards count while jobs reserve slots; the vertices are written outside it.
  maxon::Spinlock lock;
  GlVertexSubBufferData* subBuffer = nullptr;
  GlVertexBuffer* vertexBuffer = nullptr;  // the buffer the sub-buffer was made through
  const BaseDraw* view = nullptr;          // the view it was made through
  BucketVertex* vertices = nullptr;        // between a build and the following upload only
  Int32 count = 0;
  Int32 capacity = 0;
};

// dirty (the vertices must be built again; true for a new store) and frameView (the view should
// frame the cloud after the next build) come with the flags.
struct VertexBucketStore : VertexBucketFlags {
  // The parent layer the last build placed the points by; another one at the next draw rebuilds.
  const CacheLayer* reference = nullptr;
  Int32 levelMin = INT_MAX;  // lowest and highest layer class of the last build
  Int32 levelMax = INT_MIN;
  // The last draw was put off because the parent's layer had no extents yet.
  Bool waitingForParent = false;
  std::array<VertexBucket, kVertexBucketCount> buckets;

  VertexBucketStore() { dirty = true; }
  VertexBucketStore(const VertexBucketStore&) = delete;
  VertexBucketStore& operator=(const VertexBucketStore&) = delete;
};

// Builds the buckets from every layer of the record (N points in all): each layer's extents are
// computed for scale, its points placed by the parent's or the first geo-coded layer's frame (as
// point requests place them), multiplied by the matrix and tagged with the layer's class. The box
// becomes the bounds of the vertices. False only when a bucket array cannot be allocated; the
// buckets reset up to then draw nothing, the others keep their previous vertices.
Bool BuildLayerVertexBuffers(CloudRecord& record, GeListNode& object, VertexBucketStore& store, Int32 N,
                             BoundingBox& box, Float64 scale, const Matrix& matrix);

// Hands every bucket to the host as a sub-buffer of the vertex buffer and releases its array. When a
// sub-buffer cannot be made, that bucket and all after it are left empty (none of them keeps a
// previous sub-buffer) and the answer is false.
Bool UploadVertexBuckets(VertexBucketStore& store, const BaseDraw* view, GlVertexBuffer* vertexBuffer);

// Releases one bucket's array and sub-buffer; it is empty afterwards.
void FreeVertexBucket(VertexBucket& bucket);
void FreeVertexBucketStore(VertexBucketStore& store);
