// One point as a file reader hands it to the loader, before it is cut into layers.
#pragma once

#include "c4d.h"

// Flag bits of an import record.
inline constexpr UChar kImportScanDirection = 0x01;  // the LAS point's scan direction flag
inline constexpr UChar kImportHasColour = 0x04;      // every reader sets it on every record

struct ImportPointRecord {
  UChar classification = 0;  // LAS class 0 to 31; 0 for text files
  UChar flags = 0;
  Float64 x = 0.0, y = 0.0, z = 0.0;  // the file's own axes (LAS: scaled and multiplied by 0.01)
  Float64 nx = 0.0, ny = 1.0, nz = 0.0;
  Int32 intensity = 0;         // PTS intensity; 0 for LAS records
  UInt16 r = 0, g = 0, b = 0;  // LAS: 16-bit; text: 0 to 255 as written
};

// The readers hand out their arrays in host memory; the caller frees them with DeleteMem.
