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
// The most rays a grid may have here: as many as half of the machine's memory holds with one hit
// each, and never more than one layer can take as points.
Int64 MaxScanRays();
// The most hits a scan of that many rays may keep: what the same memory holds beside the rays, and
// never more than one layer can take.
Int64 MaxScanHits(Int64 rays);
// What the user reads when the settings give no grid: "" for none, else a sentence naming the cause.
String DescribeScanGridProblem(const ScannerSetup& setup);
