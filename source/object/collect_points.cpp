#include "object/collect_points.h"

#include <algorithm>
#include <vector>

namespace {

// Pushes the children so that the first child comes off the stack first.
void PushChildren(BaseObject* node, std::vector<BaseObject*>& pending) {
  const size_t at = pending.size();
  for (BaseObject* child = node->GetDown(); child; child = child->GetNext())
    pending.push_back(child);
  std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(at), pending.end());
}

}  // namespace

// Walked with a stack of its own in the order of a recursive search, so a deep hierarchy cannot
// exhaust the thread's stack.
void CollectChildPointObjects(BaseObject* node, AtomArray& array) {
  std::vector<BaseObject*> pending;
  if (node) pending.push_back(node);
  while (!pending.empty()) {
    BaseObject* const op = pending.back();
    pending.pop_back();
    PushChildren(op, pending);
    if (BaseObject* const deformed = op->GetDeformCache()) {
      pending.push_back(deformed);
    } else if (BaseObject* const cache = op->GetCache()) {
      pending.push_back(cache);
    } else if (op->IsInstanceOf(Opoint)) {
      array.Append(op);
    }
  }
}
