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

// Visits the sibling list that starts at first and their subtrees, children before their parent,
// until the visit answers true; answers whether one did. Walked without recursion, so that a deep
// hierarchy cannot exhaust the stack.
template <typename Visit>
Bool WalkChildrenFirst(BaseObject* first, Visit&& visit) {
  if (!first) return false;
  const BaseObject* const end = first->GetUp();
  for (BaseObject* op = DeepestFirstChild(first); op && op != end;) {
    if (visit(*op)) return true;
    op = op->GetNext() ? DeepestFirstChild(op->GetNext()) : op->GetUp();
  }
  return false;
}

}  // namespace

void CollectFlaggedClouds(BaseObject* first, AtomArray& clouds, Int32 type) {
  WalkChildrenFirst(first, [&](BaseObject& op) {
    if (TakesScans(op, type)) clouds.Append(&op);
    return false;
  });
}

Bool AnyCloudAwaitsScan(BaseObject* first, Int32 type) {
  return WalkChildrenFirst(first, [&](BaseObject& op) {
    return op.GetType() == type && op.GetDataInstance()->GetInt32(objparam::kScanFlag) != 0;
  });
}
