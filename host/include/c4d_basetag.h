// Tags: small nodes an object owns, in order (protection, vertex colours, textures, ...).
#pragma once

#include "c4d_nodes.h"

enum : Int32 {
  Tprotection = 5629,
  Tvertexcolor = 431000045,
};

class BaseTag : public BaseList2D {
 public:
  BaseTag* GetNext() const { return static_cast<BaseTag*>(next_); }
  BaseTag* GetPred() const { return static_cast<BaseTag*>(pred_); }
  // The object the tag belongs to.
  BaseObject* GetObject() const { return object_; }

 protected:
  explicit BaseTag(Int32 type) : BaseList2D(type) {}
  ~BaseTag() override = default;
  friend struct HostNodeAccess;

  BaseObject* object_ = nullptr;
};
