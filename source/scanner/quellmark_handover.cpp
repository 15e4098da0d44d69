// The end of a scanner render's frame: the recorded or scanned hits become a layer of every
// point-cloud object whose scan flag is set.
#include <algorithm>

#include "object/object_messages.h"
#include "object/object_parameters.h"
#include "scanner/quellmark.h"
#include "scanner/recorded_hits.h"
#include "store/layer_build_record.h"

namespace {

constexpr Int32 kGreyByDistance = 5;

// Sends the layer to every point-cloud object of the document, then asks for a redraw.
void Broadcast(BaseDocument& doc, LayerBuildRecord& build) {
  doc.MultiMessage(MULTIMSG_ROUTE::BROADCAST, MSG_POINTCLOUD_SCANRESULT, &build);
  EventAdd(EVENT::FORCEREDRAW);
}

Float32 GreyOf(Float distance, Float nearest, Float farthest) {
  if (nearest == farthest) return distance < nearest ? 0.0f : 1.0f;
  return static_cast<Float32>(std::clamp((distance - nearest) / (farthest - nearest), 0.0, 1.0));
}

// Writes the points and colours of the store's hits: all first hits in ray order, then all second
// hits, and so on. Answers how many it wrote.
Int64 WriteHits(const ScanRayStore& rays, Int32 colourMode, Vector* positions, Vector32* colours) {
  Int64 written = 0;
  for (Int32 k = 0; k <= rays.highestHitIndex; ++k) {
    for (Int64 i = 0; i < rays.rayCount; ++i) {
      const ScanRay& ray = rays.rays[i];
      if (ray.hitCount <= k) continue;
      const ScanHit& hit = ray.hits[k];
      positions[written] = ray.origin + ray.direction * hit.distance;
      colours[written++] = colourMode == kGreyByDistance
                               ? Vector32(GreyOf(hit.distance, rays.minHitDistance, rays.maxHitDistance))
                               : hit.colour;
    }
  }
  return written;
}

}  // namespace

Bool Quellmark::HandOverRecording() {
  if (!recording_) return false;
  const Int64 recorded = CountRecordedHits(g_recordedHits);
  // A recording that a button started ends with a hand-over even when it took nothing, so that the
  // clouds stop waiting for it.
  if (recorded == 0 && !started_) return false;
  recording_ = false;
  BaseDocument* const doc = GetActiveDocument();
  if (!doc) return true;  // the hits wait in the store until the next recording
  LayerBuildRecord build;
  InitLayerBuildRecord(build);
  if (recorded > 0) {
    TakenRecordedHits taken = TakeRecordedHits(g_recordedHits);
    build.positions = taken.positions;
    build.colours = taken.colours;
    build.count = static_cast<Int32>(std::min<Int64>(taken.count, kMostLayerPoints));
    build.box = taken.box;
  } else if (range_ > 0.0) {  // a range that is not above 0 was refused when the render opened
    StatusSetText(String(kScannerRefusalPrefix) + "No recording: no rendered surface lies within the range");
  }
  build.scanFrame = scanFrame_;
  build.key = pictureViewerRender_ ? kScanKindPictureViewer : kScanKindEditor;
  Broadcast(*doc, build);
  ResetRecordedHits(g_recordedHits);
  FreeLayerBuildRecord(build);
  return true;
}

Bool Quellmark::HandOverScan() {
  if (!scanning_) return false;
  scanning_ = false;
  BaseDocument* const doc = GetActiveDocument();
  if (!doc) {
    FreeScanRays(rays_);
    EventAdd(EVENT::FORCEREDRAW);
    return true;
  }
  LayerBuildRecord build;
  InitLayerBuildRecord(build);
  build.key = kScanKindEditor;
  build.box = rays_.box;
  build.scanFrame = scanFrame_;
  const Int64 total = rays_.hitTotal;
  if (total > 0) {
    build.positions = NewMem<Vector>(total);
    build.colours = NewMem<Vector32>(total);
    if (build.positions && build.colours) {
      build.count = static_cast<Int32>(WriteHits(rays_, colourMode_, build.positions, build.colours));
    } else {
      StatusSetText(String(kScannerRefusalPrefix) + "No scan: there is no memory to hand over the " +
                    String::IntToString(total) + " scanned points");
    }
  }
  if (build.count > 0 && rays_.budgetReached.load(std::memory_order_relaxed))
    StatusSetText(String(kScannerRefusalPrefix) + "the scan kept the most hits this machine holds (" +
                  String::IntToString(build.count) + "); further hits were dropped");
  // Handed over also without points: the clouds that wait for the scan stop waiting, as after any scan.
  Broadcast(*doc, build);
  FreeScanRays(rays_);
  FreeLayerBuildRecord(build);
  return true;
}
