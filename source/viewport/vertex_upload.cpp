// Handing the vertex buckets to the host's GPU buffers and releasing them.
#include "viewport/first_draw_progress.h"
#include "viewport/vertex_bucket_store.h"

namespace {

// The bucket's new content as a sub-buffer (none without a vertex buffer or when the host has no
// room); its array goes either way.
void UploadBucket(VertexBucket& bucket, const BaseDraw* view, GlVertexBuffer* vertexBuffer) {
  if (vertexBuffer && bucket.subBuffer) vertexBuffer->FreeBuffer(view, bucket.subBuffer);
  bucket.subBuffer = nullptr;
  if (bucket.vertices) {
    if (vertexBuffer) {
      bucket.subBuffer = vertexBuffer->AllocSubBuffer(view, GlSubBufferKind::VERTICES,
                                                      static_cast<Int>(bucket.count) * sizeof(BucketVertex),
                                                      bucket.vertices);
    }
    DeleteMem(bucket.vertices);
  }
  bucket.vertexBuffer = bucket.subBuffer ? vertexBuffer : nullptr;
  bucket.view = bucket.subBuffer ? view : nullptr;
}

}  // namespace

Bool UploadVertexBuckets(VertexBucketStore& store, const BaseDraw* view, GlVertexBuffer* vertexBuffer) {
  Int64 vertices = 0;
  for (const VertexBucket& bucket : store.buckets)
    vertices += bucket.count;
  const Bool showsProgress = firstdraw::ShowsProgress(vertices);
  for (Int32 k = 0; k < kVertexBucketCount; ++k) {
    if (showsProgress) firstdraw::ShowUploading(k, kVertexBucketCount);
    UploadBucket(store.buckets[k], view, vertexBuffer);
    if (store.buckets[k].subBuffer) continue;
    // This bucket draws nothing now. The later ones hold new counts for vertices they never got:
    // none of them may draw its previous sub-buffer with them.
    store.buckets[k].count = 0;
    for (Int32 later = k + 1; later < kVertexBucketCount; ++later)
      FreeVertexBucket(store.buckets[later]);
    return false;
  }
  return true;
}

void FreeVertexBucket(VertexBucket& bucket) {
  DeleteMem(bucket.vertices);
  bucket.count = 0;
  bucket.capacity = 0;
  if (bucket.vertexBuffer) bucket.vertexBuffer->FreeBuffer(bucket.view, bucket.subBuffer);
  bucket.subBuffer = nullptr;
  bucket.vertexBuffer = nullptr;
  bucket.view = nullptr;
}

void FreeVertexBucketStore(VertexBucketStore& store) {
  for (VertexBucket& bucket : store.buckets)
    FreeVertexBucket(bucket);
}
