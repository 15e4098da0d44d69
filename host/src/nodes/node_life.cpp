// Node life: destroying nodes with their children and plug-in data, attaching plug-in data.
#include <new>

#include "c4d_instanceobject.h"
#include "c4d_nodedata.h"
#include "host_internal.h"

void HostNodeAccess::DestroyNode(C4DAtom* node) {
  if (!node) return;
  auto* root = dynamic_cast<GeListNode*>(node);
  if (!root) {
    DestroyChildless(node);
    return;
  }
  // Children go before their parent, first child first. Going down to a childless node and back up
  // to its parent instead of recursing keeps the stack flat however deep the tree is.
  GeListNode* current = root;
  for (;;) {
    while (current->down_)
      current = current->down_;
    if (current == root) break;
    GeListNode* parent = current->up_;
    current->Remove();
    DestroyChildless(current);
    current = parent;
  }
  DestroyChildless(root);
}

void HostNodeAccess::DestroyChildless(C4DAtom* node) {
  if (auto* listNode = dynamic_cast<GeListNode*>(node)) {
    if (NodeData* data = listNode->nodeData_) {
      data->Free(listNode);
      listNode->nodeData_ = nullptr;
      DeleteObj(data);
      hostinternal::ReleaseGlResourcesOf(node);
    }
  }
  void* start = dynamic_cast<void*>(node);
  node->~C4DAtom();
  hostmem::Release(start);
}

void HostNodeAccess::SetNodeData(GeListNode* node, NodeData* data) {
  node->nodeData_ = data;
  if (data) data->node_ = node;
}

Bool HostNodeAccess::AttachNodeData(GeListNode* node, DataAllocator* allocator) {
  NodeData* data = allocator ? allocator() : nullptr;
  if (!data) return false;
  SetNodeData(node, data);
  if (data->Init(node)) return true;
  node->nodeData_ = nullptr;
  DeleteObj(data);
  return false;
}

Bool HostNodeAccess::CopyObjectState(const BaseObject* from, BaseObject* to) {
  to->name_ = from->name_;
  to->data_ = from->data_;
  to->ml_ = from->ml_;
  to->deformMode_ = from->deformMode_;
  to->editorMode_ = from->editorMode_;
  to->renderMode_ = from->renderMode_;
  return CopyGeometry(from, to) && CopyTags(*from, *to);
}

Bool HostNodeAccess::CopyGeometry(const BaseObject* from, BaseObject* to) {
  // An instance object's instances are its own data, copied with it (a render's copy of the document
  // shows them without a generator making them again).
  if (const auto* instances = dynamic_cast<const InstanceObject*>(from)) {
    auto* target = dynamic_cast<InstanceObject*>(to);
    return !target ||
           (target->SetInstanceMatrices(instances->matrices_) &&
            (instances->colours_.GetCount() == 0 || target->SetInstanceColors(instances->colours_)));
  }
  const auto* points = dynamic_cast<const PointObject*>(from);
  auto* target = dynamic_cast<PointObject*>(to);
  if (!points || !target) return true;
  try {
    target->points_ = points->points_;
    const auto* polygons = dynamic_cast<const PolygonObject*>(from);
    if (auto* targetPolygons = dynamic_cast<PolygonObject*>(to); polygons && targetPolygons)
      targetPolygons->polygons_ = polygons->polygons_;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}
