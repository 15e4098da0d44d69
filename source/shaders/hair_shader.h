// Colours each hair guide of the hair output with the colour of the point it was made from.
#pragma once

#include "c4d.h"

inline constexpr Int32 kSpvHairShaderId = 1052741;

class SpvHairShader : public ShaderData {
 public:
  static NodeData* Alloc();
};
