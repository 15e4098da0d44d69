#include "shaders/hair_shader.h"

NodeData* SpvHairShader::Alloc() {
  return NewObjClear<SpvHairShader>();
}
