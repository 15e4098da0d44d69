// The scanner geometry read from the object's scanner parameters (1024-1041) and a placement: the
// one record the scan, its viewport preview and the information text share.
#pragma once

#include "c4d.h"

// Why settings give no ray grid.
enum class ScanGridProblem : Int32 {
  kNone,
  kNoSettings,
  kEmptyHorizontalRange,
  kEmptyVerticalRange,
  kResolutionBelowOne,
  kNotANumber,     // an angle, the size or the jitter is not a finite number
  kNoPatternSize,  // modes 1063-1065 with a size of 0 or less
  kTooManyRays,    // more rays than the machine can hold (or than a layer can take)
  kNoMemory,       // the rays could not be allocated
  kUnknownMode,    // parameter 1024 is none of the scanner's modes
  kOutOfReach,     // a ray starts where the renderer's ray tracer cannot take it
};

struct ScannerSetup {
  Matrix placement;           // scanner placement in world space
  Int32 mode = 0;             // parameter 1024; 0: no scanner
  Int32 previewStep = 0;      // parameter 1037 mapped; -1: no preview
  Float resolution = 1.0;     // steps per degree, a whole number
  Int32 maxHits = 0;          // parameter 1030
  Bool columnsFirst = false;  // rays ordered column by column (parameter 1031 = 0)
  Float jitter = 0.0;         // parameter 1041
  Float size = 0.0;           // parameter 1033 rounded up
  Float hMin = 0.0, hMax = 0.0;
  Float vMin = 0.0, vMax = 0.0;
  Int32 columns = 0, rows = 0;
  Float columnStep = 1.0, rowStep = 1.0;
  Float angularStep = 0.0;
  Float lineHalfLength = 0.0;
  Float gridHalfWidth = 0.0, gridHalfHeight = 0.0;
  Random jitterRandomH;
  Random jitterRandomV;
  ScanGridProblem problem = ScanGridProblem::kNone;  // set when the read fails
};

// A fresh record: identity placement, resolution 1, steps 1, no grid, both generators seeded 100.
void InitScannerSetup(ScannerSetup& setup);
// Fills the record from a parameter container and a placement. True when a grid can be built, or
// when the mode is 0; false, with the problem named in the record and no columns or rows, without a
// container, for an empty or unusable angle range, a resolution below 1, a pattern without size or a
// grid larger than MaxScanRays.
Bool ReadScannerSettings(ScannerSetup& setup, const BaseContainer* data, const Matrix& placement);
// The rays of the setup's grid (0 without a grid).
Int64 CountScanRays(const ScannerSetup& setup);
// What a scan costs at its peak, measured as the host's peak resident memory over scans of growing
// size (1.0 to 9.3 million rays, without hits, with one and with four hits each): a ray takes its
// record (64.1 bytes measured); a hit takes its place in its ray's hit list, which is allocated and
// grown as the ray needs it, and 76 bytes more (measured) for the point and colour handed over and
// the layer the cloud makes of them.
inline constexpr Int64 kScanBytesPerRay = 64;
inline constexpr Int64 kScanBytesPerHit = 76;
// The hits of a scan become one layer, whose point count is an Int32.
inline constexpr Int64 kMostLayerPoints = 2147483647;

// The most rays a grid may have here: what half of the scan's memory (half of the machine's) holds,
// and never more than one layer can take as points.
Int64 MaxScanRays();
// The memory the hits of a scan of that many rays may take: the scan's memory less the rays'.
Int64 ScanHitMemory(Int64 rays);
// What the user reads when the settings give no grid: "" for none, else a sentence naming the cause.
String DescribeScanGridProblem(const ScannerSetup& setup);
