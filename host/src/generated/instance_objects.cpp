// Instance objects in multi-instance mode: matrices and colours of the instances.
#include "c4d_instanceobject.h"
#include "host_internal.h"

namespace {

// Holds an instance object's reference link and, for multi-instance mode, one matrix and one
// colour per instance. CopyArray fills a temporary array first, so a failed Resize leaves the
// stored array unchanged. Each successful change marks the object's data dirty.
template <typename T>
Bool CopyArray(maxon::BaseArray<T>& to, const maxon::BaseArray<T>& from) {
  maxon::BaseArray<T> copy;
  if (!copy.Resize(from.GetCount())) return false;
  for (Int i = 0; i < from.GetCount(); ++i)
    copy[i] = from[i];
  to = std::move(copy);
  return true;
}

}  // namespace

InstanceObject* InstanceObject::Alloc() {
  return static_cast<InstanceObject*>(BaseObject::Alloc(Oinstance));
}

Bool InstanceObject::SetReferenceObject(BaseObject* op) {
  data_.SetLink(INSTANCEOBJECT_LINK, op);
  SetDirty(DIRTYFLAGS::DATA);
  return true;
}

BaseObject* InstanceObject::GetReferenceObject(BaseDocument* doc) const {
  return dynamic_cast<BaseObject*>(data_.GetLink(INSTANCEOBJECT_LINK, doc));
}

Bool InstanceObject::SetInstanceMatrices(const maxon::BaseArray<Matrix>& matrices) {
  if (!CopyArray(matrices_, matrices)) return false;
  SetDirty(DIRTYFLAGS::DATA);
  return true;
}

Matrix InstanceObject::GetInstanceMatrix(Int index) const {
  // An index out of range answers a default Matrix instead of failing.
  return index >= 0 && index < matrices_.GetCount() ? matrices_[index] : Matrix();
}

Bool InstanceObject::SetInstanceColors(const maxon::BaseArray<Vector>& colours) {
  // The colour count must match the matrix count, so matrices have to be set first. For example, 3
  // matrices with 2 colours return false and keep the old colours.
  if (colours.GetCount() != matrices_.GetCount() || !CopyArray(colours_, colours)) return false;
  SetDirty(DIRTYFLAGS::DATA);
  return true;
}

Vector InstanceObject::GetInstanceColor(Int index) const {
  return index >= 0 && index < colours_.GetCount() ? colours_[index] : Vector();
}
