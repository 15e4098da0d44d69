// The per-class settings of a point-cloud object as the viewport's level colours and the loader
// read them: whether each of the 32 classes is shown, and its colour.
#pragma once

#include <array>

#include "c4d.h"
#include "object/object_parameters.h"

struct ClassTableRecord {
  Float32 shown = 0.0f;  // 1 when the class is shown, else 0
  Float32 red = 0.0f;
  Float32 green = 0.0f;
  Float32 blue = 0.0f;
};

using ClassTable = std::array<ClassTableRecord, objparam::kClassCount>;

// Fills the table from the node's class parameters; false without a node.
Bool ReadClassTable(ClassTable& table, const GeListNode* node);
