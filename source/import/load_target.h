// What a load asks of the point-cloud object it fills, besides its node: the key of its record (a
// load with undo gives it a copy under a new key) and word of what changed for its drawing.
#pragma once

#include "c4d.h"
#include "store/record_keys.h"

class LoadTarget : public DataKeyHolder {
 public:
  // A layer of the object's record was stored: its drawing is built anew.
  virtual void LayersChanged() = 0;
  // A load with undo brought points: the next draw frames the cloud.
  virtual void FrameOnNextDraw() = 0;

 protected:
  ~LoadTarget() = default;
};

// The load's view of the node's object; nullptr for a node of another kind.
inline LoadTarget* LoadTargetOf(const BaseList2D& node) {
  return dynamic_cast<LoadTarget*>(node.GetNodeData());
}
