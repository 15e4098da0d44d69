#include "scanner/flagged_clouds.h"

#include "object/object_parameters.h"

namespace {

BaseObject* DeepestFirstChild(BaseObject* op) {
  while (BaseObject* down = op->GetDown())
    op = down;
  return op;
}

Bool TakesScans(BaseObject& op, Int32 type) {
  if (op.GetType() != type) return false;
  const BaseContainer& data = *op.GetDataInstance();
  return data.GetInt32(objparam::kScanFlag) != 0 || data.GetInt32(objparam::kReceiveScans) != 0;
}

}  // namespace

void CollectFlaggedClouds(BaseObject* first, AtomArray& clouds, Int32 type) {
  if (!first) return;
  // Walked without recursion, so that a deep hierarchy cannot exhaust the stack.
  const BaseObject* const end = first->GetUp();
  for (BaseObject* op = DeepestFirstChild(first); op && op != end;) {
    if (TakesScans(*op, type)) clouds.Append(op);
    op = op->GetNext() ? DeepestFirstChild(op->GetNext()) : op->GetUp();
  }
}
