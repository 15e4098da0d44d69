// Colours each instance of the multi-instance output with the colour stored with it.
#pragma once

#include "c4d.h"

inline constexpr Int32 kSpvMultiInstanceShaderId = 1039907;

class SpvMultiInstanceShader : public ShaderData {
 public:
  static NodeData* Alloc();
};
