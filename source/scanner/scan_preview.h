// The scanner's preview in the viewport: where the rays of the later scan go, as handles at the
// object.
#pragma once

#include "c4d.h"

struct ScannerSetup;

// The distance between two drawn inner rays, in grid steps: the preview step, doubled for the dense
// planar grid and again while the view moves; at least 1 whatever the step.
Int32 ScanPreviewSpacing(const ScannerSetup& setup, Bool moving);

// The most inner rays a preview draws: on a denser grid the spacing widens until the rays on every
// spacing-th column and row are at most this many, so that no setting makes a draw slow.
inline constexpr Int64 kMaxPreviewInnerRays = 65'536;

// The largest grid whose jittered preview walks every ray, so that its jitter is the scan's; a larger
// one jitters the drawn rays alone.
inline constexpr Int64 kMaxPreviewRaysWalked = Int64{1} << 22;

// The spacing widened as far as the grid of the setup needs to keep within kMaxPreviewInnerRays.
Int32 CapPreviewSpacing(const ScannerSetup& setup, Int32 spacing);

// Draws the preview of a read setup: every edge ray of the grid and the inner rays on every
// ScanPreviewSpacing-th column and row (capped), in the setup's placement. The handles are kept while
// the settings stay the same, so a redraw does not compute the rays again.
void DrawScanPreview(ScannerSetup& setup, BaseDraw& view, BaseObject& object, Bool moving);

// The scanner's part of the object's drawing: unless the object records (mode 1060), reads the setup
// from the object's parameters at its global matrix, draws the preview when it has one, and refreshes
// the information text 1039.
void DrawScannerOfObject(BaseObject& object, BaseDraw& view, const Matrix& globalMatrix, Bool moving);
