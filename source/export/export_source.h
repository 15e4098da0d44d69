// What an export asks of the point-cloud object it writes: the scope of its point requests and the
// box that its position requests renew.
#pragma once

#include <optional>

#include "c4d.h"
#include "geometry/bounding_box.h"

struct CloudRecord;

// What a point request of an object hands out: every step-th point of its record over the visible
// global index range [start, end), placed for the cloud's size.
struct PointRequestScope {
  CloudRecord* record = nullptr;
  Int32 start = 0;
  Int32 end = 0;
  Float64 size = 0.0;
};

class ExportSource {
 public:
  // The scope of the object's point requests; nothing without a record or visible points.
  virtual std::optional<PointRequestScope> GetRequestScope(BaseObject& op) = 0;
  // Bounds of the object's built vertices; a position request renews them.
  virtual BoundingBox& GetBox() = 0;

 protected:
  ~ExportSource() = default;
};

// The export's view of the node's object; nullptr for a node of another kind.
inline ExportSource* ExportSourceOf(const BaseList2D& node) {
  return dynamic_cast<ExportSource*>(node.GetNodeData());
}
