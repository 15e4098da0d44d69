// The point-cloud objects of a document as they answer the collecting broadcast (together with the
// point objects some of them add).
#pragma once

#include "c4d.h"

// Broadcast with an AtomArray: every point-cloud object appends itself (and some point objects below it).
inline constexpr Int32 MSG_POINTCLOUD_COLLECT = 1039919;

class PointCloudCollection {
 public:
  // Broadcasts the collecting message through the document.
  explicit PointCloudCollection(BaseDocument& document);
  ~PointCloudCollection();
  PointCloudCollection(const PointCloudCollection&) = delete;
  PointCloudCollection& operator=(const PointCloudCollection&) = delete;

  // False when the array could not be made, the broadcast failed or no object answered.
  Bool HasNodes() const { return answered_ && nodes_ && nodes_->GetCount() > 0; }
  Int32 GetCount() const { return answered_ && nodes_ ? nodes_->GetCount() : 0; }
  // Node i of the answers, or nullptr.
  BaseList2D* GetNode(Int32 i) const;

 private:
  AtomArray* nodes_ = nullptr;
  Bool answered_ = false;
};
