/*
 * Numbers a document's objects in the order CollectObjects gives and maps each object back to its
 * number, so one look-up finds it.
 */
#include "object_order.h"

#include "host_internal.h"

namespace hostinternal {

ObjectOrder::ObjectOrder(BaseDocument* doc) : objects_(CollectObjects(doc)) {
  indexOf_.reserve(objects_.size());
  for (size_t i = 0; i < objects_.size(); ++i)
    indexOf_.emplace(objects_[i], static_cast<Int32>(i));
}

Int32 ObjectOrder::IndexOf(const BaseList2D* node) const {
  // A null node and an unknown node both give -1.
  const auto it = node ? indexOf_.find(node) : indexOf_.end();
  return it == indexOf_.end() ? -1 : it->second;
}

}  // namespace hostinternal
