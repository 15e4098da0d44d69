// Objects: allocation, matrices, dimensions, cloning, and the objects of a document in tree order.
#include <algorithm>
#include <cmath>

#include "c4d_nodedata.h"
#include "c4d_plugins.h"
#include "host/hostctl.h"
#include "host_internal.h"

void DocumentObjectListDeleter::operator()(DocumentObjectList* list) const {
  DeleteObj(list);
}

namespace {

std::vector<BaseObject*> WalkObjects(BaseDocument& doc) {
  std::vector<BaseObject*> objects;
  for (BaseObject* op = doc.GetFirstObject(); op; op = hostctl::NextInPreOrder(op, nullptr))
    objects.push_back(op);
  return objects;
}

}  // namespace

namespace hostinternal {

// The walk over a large tree waits on memory node by node, so a document keeps the list it walked
// until some tree changes.
std::vector<BaseObject*> CollectObjects(BaseDocument* doc) {
  if (!doc) return {};
  auto& kept = HostNodeAccess::ObjectList(doc);
  if (!kept) return WalkObjects(*doc);
  const UInt64 changes = TreeChanges();
  const std::scoped_lock lock(kept->mutex);
  if (!kept->walked || kept->treeChanges != changes) {
    kept->objects = WalkObjects(*doc);
    kept->treeChanges = changes;
    kept->walked = true;
  }
  return kept->objects;
}

}  // namespace hostinternal

C4DAtom* C4DAtom::GetClone(COPYFLAGS flags, AliasTrans* trans) const {
  if (const auto* doc = dynamic_cast<const BaseDocument*>(this))
    return hostinternal::CloneDocument(*doc, flags, trans);
  const auto* op = dynamic_cast<const BaseObject*>(this);
  return op ? op->GetClone(flags, trans) : nullptr;
}

Bool C4DAtom::CopyTo(C4DAtom* dest, COPYFLAGS flags, AliasTrans* trans) const {
  const auto* from = dynamic_cast<const BaseObject*>(this);
  auto* to = dynamic_cast<BaseObject*>(dest);
  if (!from || !to || from->GetType() != to->GetType()) return false;
  if (!HostNodeAccess::CopyObjectState(from, to)) return false;
  NodeData* fromData = from->GetNodeData();
  if (!fromData) return true;
  return fromData->CopyTo(to->GetNodeData(), const_cast<BaseObject*>(from), to, flags, trans);
}

BaseObject* BaseObject::Alloc(Int32 type) {
  const BasePlugin* plugin = FindPlugin(type, PLUGINTYPE::OBJECT);
  if (!plugin && !hostinternal::IsHostObjectType(type)) return nullptr;
  BaseObject* op = HostNodeAccess::NewObject(type);
  if (!op) return nullptr;
  if (plugin && !HostNodeAccess::AttachNodeData(op, plugin->allocator)) {
    HostNodeAccess::DestroyNode(op);
    return nullptr;
  }
  // A new object of a plug-in is named after the plug-in, as the host names every new object.
  if (plugin) op->SetName(plugin->GetName());
  return op;
}

void BaseObject::Free(BaseObject*& op) {
  if (!op) return;
  op->Remove();
  HostNodeAccess::DestroyNode(op);
  op = nullptr;
}

void BaseObject::SetMl(const Matrix& m) {
  ml_ = m;
  SetDirty(DIRTYFLAGS::MATRIX);
}

Matrix BaseObject::GetUpMg() const {
  std::vector<const BaseObject*> parents;  // nearest first
  for (const BaseObject* up = GetUp(); up; up = up->GetUp())
    parents.push_back(up);
  Matrix mg;
  for (auto parent = parents.rbegin(); parent != parents.rend(); ++parent)
    mg = mg * (*parent)->ml_;
  return mg;
}

Matrix BaseObject::GetMg() const {
  return GetUpMg() * ml_;
}

void BaseObject::SetMg(const Matrix& m) {
  SetMl(~GetUpMg() * m);
}

namespace {
// The box around the finite points of a point object.
void PointDimension(const PointObject& op, Vector* mp, Vector* rad) {
  Vector min(kMaxFloat), max(-kMaxFloat);
  for (Int32 i = 0; i < op.GetPointCount(); ++i) {
    const Vector& p = op.GetPointR()[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
    for (int axis = 0; axis < 3; ++axis) {
      min[axis] = std::min(min[axis], p[axis]);
      max[axis] = std::max(max[axis], p[axis]);
    }
  }
  if (min.x > max.x) return;
  *mp = (min + max) * 0.5;
  *rad = (max - min) * 0.5;
}

void ObjectDimension(const BaseObject* op, Vector* mp, Vector* rad) {
  if (auto* data = dynamic_cast<ObjectData*>(op->GetNodeData())) {
    data->GetDimension(const_cast<BaseObject*>(op), mp, rad);
  } else if (const auto* points = dynamic_cast<const PointObject*>(op)) {
    PointDimension(*points, mp, rad);
  }
}
}  // namespace

Vector BaseObject::GetMp() const {
  Vector mp, rad;
  ObjectDimension(this, &mp, &rad);
  return mp;
}

Vector BaseObject::GetRad() const {
  Vector mp, rad;
  ObjectDimension(this, &mp, &rad);
  return rad;
}

namespace {
// A copy of op without its children; nullptr on failure.
BaseObject* CloneWithoutChildren(const BaseObject& op, COPYFLAGS flags, AliasTrans* trans) {
  BaseObject* copy = BaseObject::Alloc(op.GetType());
  if (!copy) return nullptr;
  if (!op.CopyTo(copy, flags, trans)) BaseObject::Free(copy);
  return copy;
}
}  // namespace

BaseObject* BaseObject::GetClone(COPYFLAGS flags, AliasTrans* trans) const {
  BaseObject* copy = CloneWithoutChildren(*this, flags, trans);
  if (!copy || HasFlag(flags, COPYFLAGS::NO_HIERARCHY)) return copy;
  // The objects below are copied in pre-order without recursion; copyParent is always the copy of
  // the parent of source.
  BaseObject* copyParent = copy;
  const BaseObject* source = GetDown();
  while (source) {
    BaseObject* sourceCopy = CloneWithoutChildren(*source, flags, trans);
    if (!sourceCopy) {
      Free(copy);
      return nullptr;
    }
    sourceCopy->InsertUnderLast(copyParent);
    if (source->GetDown()) {
      copyParent = sourceCopy;
      source = source->GetDown();
      continue;
    }
    while (source != this && !source->GetNext()) {
      source = source->GetUp();
      copyParent = copyParent->GetUp();
    }
    source = source == this ? nullptr : source->GetNext();
  }
  return copy;
}
