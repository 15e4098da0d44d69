/*
 * Copies each class's shown switch and colour from the node's parameters into a fixed table of
 * floats. The switch becomes 1 or 0, and the colour is narrowed to single precision.
 */
#include "object/class_table.h"

Bool ReadClassTable(ClassTable& table, const GeListNode* node) {
  if (!node) return false;
  const BaseContainer& data = *static_cast<const BaseList2D*>(node)->GetDataInstance();
  for (Int32 i = 0; i < objparam::kClassCount; ++i) {
    // Class i's entries sit at each block's first id plus i.
    const Vector colour = data.GetVector(objparam::kClassColourFirst + i);
    table[i] = ClassTableRecord{
        .shown = data.GetBool(objparam::kClassShownFirst + i) ? 1.0f : 0.0f,
        .red = static_cast<Float32>(colour.x),
        .green = static_cast<Float32>(colour.y),
        .blue = static_cast<Float32>(colour.z),
    };
  }
  return true;
}
