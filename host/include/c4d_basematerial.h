// Materials of a document: a colour that the renderer gives the surfaces a texture tag links them to.
#pragma once

#include "c4d_nodes.h"

enum : Int32 {
  Mmaterial = 5703,
  MATERIAL_COLOR_COLOR = 2000,       // Vector, linear (white when unset)
  MATERIAL_COLOR_BRIGHTNESS = 2001,  // Float, multiplies the colour (1 when unset)
};

class BaseMaterial : public BaseList2D {
 public:
  // A new material of the type (Mmaterial); nullptr for another type or without memory.
  static BaseMaterial* Alloc(Int32 type);
  static void Free(BaseMaterial*& material);

  BaseMaterial* GetNext() const { return static_cast<BaseMaterial*>(next_); }
  BaseMaterial* GetPred() const { return static_cast<BaseMaterial*>(pred_); }
  // The surface colour: MATERIAL_COLOR_COLOR times MATERIAL_COLOR_BRIGHTNESS.
  Vector GetAverageColor() const;

 protected:
  explicit BaseMaterial(Int32 type) : BaseList2D(type) {}
  ~BaseMaterial() override = default;
  friend struct HostNodeAccess;
};
