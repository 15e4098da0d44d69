// Objects: allocation, matrices, dimensions, cloning, and the objects of a document in tree order.
#include "c4d_nodedata.h"
#include "c4d_plugins.h"
#include "host_internal.h"

namespace hostinternal {

namespace {
void CollectBelow(BaseObject* op, std::vector<BaseObject*>& out) {
  for (; op; op = op->GetNext()) {
    out.push_back(op);
    CollectBelow(op->GetDown(), out);
  }
}
}  // namespace

std::vector<BaseObject*> CollectObjects(BaseDocument* doc) {
  std::vector<BaseObject*> objects;
  if (doc) CollectBelow(doc->GetFirstObject(), objects);
  return objects;
}

}  // namespace hostinternal

C4DAtom* C4DAtom::GetClone(COPYFLAGS flags, AliasTrans* trans) const {
  const auto* op = dynamic_cast<const BaseObject*>(this);
  return op ? op->GetClone(flags, trans) : nullptr;
}

Bool C4DAtom::CopyTo(C4DAtom* dest, COPYFLAGS flags, AliasTrans* trans) const {
  const auto* from = dynamic_cast<const BaseObject*>(this);
  auto* to = dynamic_cast<BaseObject*>(dest);
  if (!from || !to || from->GetType() != to->GetType()) return false;
  HostNodeAccess::CopyObjectState(from, to);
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
  const BaseObject* up = GetUp();
  return up ? up->GetMg() : Matrix();
}

Matrix BaseObject::GetMg() const {
  return GetUpMg() * ml_;
}

void BaseObject::SetMg(const Matrix& m) {
  SetMl(~GetUpMg() * m);
}

namespace {
void ObjectDimension(const BaseObject* op, Vector* mp, Vector* rad) {
  if (auto* data = dynamic_cast<ObjectData*>(op->GetNodeData())) {
    data->GetDimension(const_cast<BaseObject*>(op), mp, rad);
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

BaseObject* BaseObject::GetClone(COPYFLAGS flags, AliasTrans* trans) const {
  BaseObject* copy = Alloc(type_);
  if (!copy) return nullptr;
  if (!C4DAtom::CopyTo(copy, flags, trans)) {
    Free(copy);
    return nullptr;
  }
  if (HasFlag(flags, COPYFLAGS::NO_HIERARCHY)) return copy;
  for (const BaseObject* child = GetDown(); child; child = child->GetNext()) {
    BaseObject* childCopy = child->GetClone(flags, trans);
    if (!childCopy) {
      Free(copy);
      return nullptr;
    }
    childCopy->InsertUnderLast(copy);
  }
  return copy;
}
