// The objects of a document in the order scene files store them (depth-first pre-order), with the
// index of each, so that parents and link targets are found by their place in one look-up.
#pragma once

#include <unordered_map>
#include <vector>

#include "c4d.h"

namespace hostinternal {

class ObjectOrder {
 public:
  // Walks the document's tree once; a null document has no objects.
  explicit ObjectOrder(BaseDocument* doc);

  const std::vector<BaseObject*>& GetObjects() const { return objects_; }
  // The place of node among the objects, or -1 when it is none of them.
  Int32 IndexOf(const BaseList2D* node) const;

 private:
  std::vector<BaseObject*> objects_;
  std::unordered_map<const BaseList2D*, Int32> indexOf_;
};

}  // namespace hostinternal
