// Where a point-cloud object stands in the world.
#pragma once

#include "c4d.h"

// The object's global matrix.
inline Matrix GetObjectMatrix(const BaseObject& op) {
  return op.GetMg();
}
