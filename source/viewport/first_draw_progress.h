// The status bar of a draw that builds the vertex buckets anew: building them takes the first part of
// the bar, handing them to the host's buffers the next and drawing them for the first time the rest,
// each step with its own text; only for clouds of more than kPointsShowingProgress points.
#pragma once

#include "c4d.h"

namespace firstdraw {

// Parts of the bar, in percent, where each step begins.
inline constexpr Int32 kUploadStart = 40;
inline constexpr Int32 kDrawStart = 70;

// Whether a cloud of this many points shows the progress.
Bool ShowsProgress(Int64 points);
// While layer after layer is built: points of the layers done so far out of all.
void ShowBuilding(Int64 pointsDone, Int64 points);
// Before bucket k of count is handed to the host.
void ShowUploading(Int32 bucket, Int32 buckets);
// Before bucket k of count is drawn.
void ShowDrawing(Int32 bucket, Int32 buckets);
void Clear();

}  // namespace firstdraw
