// Values that the drawing, the render and the exports derive from the object's parameters.
#pragma once

#include "c4d.h"

class ColorTransformers {
 public:
  // Every how many points the viewport, the outputs and the export take: 2 to the power of the
  // decimation (1 to 5), else every point.
  static Int32 GetDecimationStep(const GeListNode* node);

  // The clip frame of the three points 1271 (origin), 1272 (on the y axis) and 1273 (fixing the
  // plane) of a parameter container: y axis the unit direction to 1272, z axis its cross product with
  // the unit direction to 1273, x axis the cross product of y and z (x and z not normalised).
  static Matrix GetClipFrame(const BaseContainer& data);
  // The frame the object's points are handed out in: the inverse clip frame while 1278 and 1279 are
  // both on, else the identity. A frame without volume (coinciding points, points on one line) has no
  // inverse: the identity serves then.
  static Matrix GetActiveClipFrame(const BaseList2D& object);
};
