// The scanner geometry read from the object's scanner parameters (1024-1041) and a placement: the
// one record the scan, its viewport preview and the information text share.
#pragma once

#include "c4d.h"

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
};

// A fresh record: identity placement, resolution 1, steps 1, no grid, both generators seeded 100.
void InitScannerSetup(ScannerSetup& setup);
// Fills the record from a parameter container and a placement. True when a grid can be built, or
// when the mode is 0; false without a container, for an empty angle range or a grid without columns
// or rows.
Bool ReadScannerSettings(ScannerSetup& setup, const BaseContainer* data, const Matrix& placement);
