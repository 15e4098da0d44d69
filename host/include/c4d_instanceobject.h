// Instance objects: copies of a reference object, one per matrix in multi-instance mode, each with
// a colour of its own.
#pragma once

#include "c4d_memory.h"
#include "c4d_nodes.h"

enum : Int32 {
  Oinstance = 5126,
  Osphere = 5160,
  PRIM_SPHERE_RAD = 1110,
  INSTANCEOBJECT_LINK = 1001,
  INSTANCEOBJECT_RENDERINSTANCE_MODE = 1002,  // 0 single, 1 render instance, 2 multi-instance
  INSTANCEOBJECT_MULTIINSTANCE_MODE = 2,
  INSTANCEOBJECT_MULTIPOSITIONINPUT = 1004,
};

class InstanceObject : public BaseObject {
 public:
  static InstanceObject* Alloc();

  // The object the instances copy (kept as the link INSTANCEOBJECT_LINK).
  Bool SetReferenceObject(BaseObject* op);
  BaseObject* GetReferenceObject(BaseDocument* doc) const;
  // The instances' matrices (object space of the instance object); false without memory.
  Bool SetInstanceMatrices(const maxon::BaseArray<Matrix>& matrices);
  Int GetInstanceCount() const { return matrices_.GetCount(); }
  Matrix GetInstanceMatrix(Int index) const;
  // One colour per instance (as the viewport shows them, sRGB); false without memory or when the
  // count differs from the instances'.
  Bool SetInstanceColors(const maxon::BaseArray<Vector>& colours);
  // The colour of an instance; black for an index without one.
  Vector GetInstanceColor(Int index) const;
  Int GetInstanceColorCount() const { return colours_.GetCount(); }

 protected:
  explicit InstanceObject(Int32 type) : BaseObject(type) {}
  ~InstanceObject() override = default;
  friend struct HostNodeAccess;

  maxon::BaseArray<Matrix> matrices_;
  maxon::BaseArray<Vector> colours_;
};
