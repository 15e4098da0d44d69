// Shaders: nodes that a material's channels link, driven by a shader plug-in's data.
#pragma once

#include "c4d_nodes.h"

enum : Int32 {
  Xbase = 5707,
  MATERIAL_LUMINANCE_SHADER = 8002,  // the link of the luminance channel's shader
  MATERIAL_USE_COLOR = 2000,
  MATERIAL_USE_LUMINANCE = 2002,
  MATERIAL_USE_REFLECTION = 2004,
};

class BaseShader : public BaseList2D {
 public:
  // A new shader of a registered shader plug-in, initialised; nullptr for an unknown type, without
  // memory or when the plug-in's Init fails.
  static BaseShader* Alloc(Int32 type);
  static void Free(BaseShader*& shader);

  BaseShader* GetNext() const { return static_cast<BaseShader*>(next_); }

 protected:
  explicit BaseShader(Int32 type) : BaseList2D(type) {}
  ~BaseShader() override = default;
  friend struct HostNodeAccess;
};
