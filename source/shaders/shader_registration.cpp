#include "module/registration.h"
#include "shaders/hair_shader.h"
#include "shaders/multi_instance_shader.h"

// Either shader works without the other; the results do not matter to the module.
Bool RegisterSparvoShaders() {
  constexpr Int32 kInfo = 0;
  constexpr Int32 kDiskLevel = 0;
  RegisterShaderPlugin(kSpvHairShaderId, "Sparvo2 Hair Shader", kInfo, SpvHairShader::Alloc,
                       "XSpv_hair_Shader", kDiskLevel);
  RegisterShaderPlugin(kSpvMultiInstanceShaderId, "Sparvo2 Multi-Instance Shader", kInfo,
                       SpvMultiInstanceShader::Alloc, "", kDiskLevel);
  return true;
}
