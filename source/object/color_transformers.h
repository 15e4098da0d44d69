// Values that the drawing, the render and the exports derive from the object's parameters.
#pragma once

#include "c4d.h"

class ColorTransformers {
 public:
  // Every how many points the viewport, the outputs and the export take: 2 to the power of the
  // decimation (1 to 5), else every point.
  static Int32 GetDecimationStep(const GeListNode* node);
};
