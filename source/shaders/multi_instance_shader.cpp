#include "shaders/multi_instance_shader.h"

NodeData* SpvMultiInstanceShader::Alloc() {
  return NewObjClear<SpvMultiInstanceShader>();
}
