/*
 * Gathers a document's point-cloud answers once, at construction, into an AtomArray it owns and
 * frees; later reads go by index.
 */
#include "store/point_cloud_collection.h"

PointCloudCollection::PointCloudCollection(BaseDocument& document) : nodes_(AtomArray::Alloc()) {
  if (nodes_) answered_ = document.MultiMessage(MULTIMSG_ROUTE::BROADCAST, MSG_POINTCLOUD_COLLECT, nodes_);
}

PointCloudCollection::~PointCloudCollection() {
  AtomArray::Free(nodes_);
}

BaseList2D* PointCloudCollection::GetNode(Int32 i) const {
  return nodes_ ? dynamic_cast<BaseList2D*>(nodes_->GetIndex(i)) : nullptr;
}
