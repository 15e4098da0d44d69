// What the final render reads from a point-cloud object's parameters for its splats.
#pragma once

#include "c4d.h"
#include "render/splat_record.h"

struct SplatSettings {
  Bool fixedPixelSize = true;  // 1146 is 0: sizes are pixel diameters
  Int32 step = 1;              // every step-th point (1141 on: every point; else the decimation 1100)
  UInt16 edgeWord = 0;         // 1222, clamped to [0, 1], times 65535
  UInt16 fadeWord = 0;         // max(0.0001, 1 - 1223) times 65535
  Bool keep = false;           // 1145: the splats outlive the frame
  ObjectRenderDescriptor descriptor;
};

SplatSettings ReadSplatSettings(const BaseObject& object);

// A colour channel clamped to [0, 1] as a 16-bit word (truncated); no number gives 0.
UInt16 ColourWord(Float64 channel);
