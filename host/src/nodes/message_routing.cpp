// Messages, parameters, enabling and descriptions of a node, routed to its plug-in data.
#include "c4d_description.h"
#include "c4d_nodedata.h"
#include "host/hostctl.h"
#include "host_internal.h"

Bool C4DAtom::Message(Int32 type, void* data) {
  auto* node = dynamic_cast<GeListNode*>(this);
  NodeData* nodeData = node ? node->GetNodeData() : nullptr;
  return nodeData ? nodeData->Message(node, type, data) : true;
}

namespace {

void CollectSubtree(GeListNode* node, std::vector<GeListNode*>& out) {
  for (GeListNode* below = node->GetDown(); below; below = hostctl::NextInPreOrder(below, node))
    out.push_back(below);
}

// The receivers of a routed message, in delivery order. They are gathered first so that a receiver
// may change the tree while the message travels.
std::vector<GeListNode*> RouteReceivers(C4DAtom* atom, MULTIMSG_ROUTE route) {
  std::vector<GeListNode*> receivers;
  if (auto* doc = dynamic_cast<BaseDocument*>(atom)) {
    if (route == MULTIMSG_ROUTE::BROADCAST || route == MULTIMSG_ROUTE::DOWN) {
      for (BaseObject* op : hostinternal::CollectObjects(doc))
        receivers.push_back(op);
    }
    return receivers;
  }
  auto* node = dynamic_cast<GeListNode*>(atom);
  if (!node) return receivers;
  switch (route) {
    case MULTIMSG_ROUTE::BROADCAST:
      receivers.push_back(node);
      CollectSubtree(node, receivers);
      break;
    case MULTIMSG_ROUTE::DOWN:
      CollectSubtree(node, receivers);
      break;
    case MULTIMSG_ROUTE::UP:
      for (GeListNode* up = node->GetUp(); up; up = up->GetUp())
        receivers.push_back(up);
      break;
    case MULTIMSG_ROUTE::ROOT: {
      GeListNode* root = node;
      while (root->GetUp())
        root = root->GetUp();
      receivers.push_back(root);
      break;
    }
    case MULTIMSG_ROUTE::NONE:
      break;
  }
  return receivers;
}

}  // namespace

Bool C4DAtom::MultiMessage(MULTIMSG_ROUTE route, Int32 type, void* data) {
  // The receivers and their plug-in data lie scattered in memory: a receiver some places ahead, and the
  // data of one half as far ahead, are asked for while this one answers, so that thousands of receivers
  // do not wait for memory one by one.
  constexpr size_t kAhead = 8;
  const std::vector<GeListNode*> receivers = RouteReceivers(this, route);
  for (size_t i = 0; i < receivers.size(); ++i) {
    if (i + 2 * kAhead < receivers.size()) __builtin_prefetch(receivers[i + 2 * kAhead]);
    if (i + kAhead < receivers.size()) __builtin_prefetch(receivers[i + kAhead]->GetNodeData());
    receivers[i]->Message(type, data);
  }
  return true;
}

Bool C4DAtom::GetParameter(const DescID& id, GeData& value, DESCFLAGS_GET flags) {
  auto* node = dynamic_cast<GeListNode*>(this);
  NodeData* nodeData = node ? node->GetNodeData() : nullptr;
  return nodeData && nodeData->GetDParameter(node, id, value, flags);
}

Bool C4DAtom::SetParameter(const DescID& id, const GeData& value, DESCFLAGS_SET flags) {
  auto* node = dynamic_cast<GeListNode*>(this);
  NodeData* nodeData = node ? node->GetNodeData() : nullptr;
  return nodeData && nodeData->SetDParameter(node, id, value, flags);
}

Bool C4DAtom::GetEnabling(const DescID& id, const GeData& value, DESCFLAGS_ENABLE flags,
                          const BaseContainer* itemdesc) {
  auto* node = dynamic_cast<GeListNode*>(this);
  NodeData* nodeData = node ? node->GetNodeData() : nullptr;
  return nodeData ? nodeData->GetDEnabling(node, id, value, flags, itemdesc) : true;
}

Bool C4DAtom::GetDescription(Description* description, DESCFLAGS_DESC flags) {
  if (!description) return false;
  auto* node = dynamic_cast<GeListNode*>(this);
  NodeData* nodeData = node ? node->GetNodeData() : nullptr;
  if (nodeData && !nodeData->GetDDescription(node, description, flags)) return false;
  // A plug-in that did not load its description itself gets the registered one.
  if (!HasFlag(flags, DESCFLAGS_DESC::LOADED)) description->LoadDescription(type_);
  return true;
}
