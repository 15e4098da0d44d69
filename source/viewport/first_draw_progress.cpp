/*
 * Drives the status bar through the three steps of a fresh draw (building, uploading and drawing),
 * each mapped into its own span of the bar.
 */
#include "viewport/first_draw_progress.h"

#include "module/progress_threshold.h"

namespace firstdraw {

namespace {

void ShowPart(Int32 start, Int32 end, Int64 done, Int64 total) {
  // Maps done out of total into start..end: uploading bucket 5 of 10 gives 40 + 30 * 5 / 10 = 55.
  // A total of zero shows start.
  StatusSetBar(start + static_cast<Int32>(total > 0 ? (end - start) * done / total : 0));
}

}  // namespace

Bool ShowsProgress(Int64 points) {
  return points > kPointsShowingProgress;
}

void ShowBuilding(Int64 pointsDone, Int64 points) {
  ShowPart(0, kUploadStart, pointsDone, points);
}

void ShowUploading(Int32 bucket, Int32 buckets) {
  if (bucket == 0) StatusSetText("Uploading the vertices");
  ShowPart(kUploadStart, kDrawStart, bucket, buckets);
}

void ShowDrawing(Int32 bucket, Int32 buckets) {
  if (bucket == 0) StatusSetText("Drawing the vertices");
  ShowPart(kDrawStart, 100, bucket, buckets);
}

void Clear() {
  StatusClear();
}

}  // namespace firstdraw
