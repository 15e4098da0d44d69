// The shaders of a render: every shader of the rendered document's materials is prepared before the
// first sample and released after the last.
#pragma once

#include <vector>

#include "c4d.h"

namespace hostrender {

class ShaderSession {
 public:
  ShaderSession(BaseDocument& doc, VolumeData& vd);
  ~ShaderSession();
  ShaderSession(const ShaderSession&) = delete;
  ShaderSession& operator=(const ShaderSession&) = delete;

 private:
  std::vector<BaseShader*> prepared_;
};

// The shader of a material's luminance channel while the channel is on; nullptr otherwise.
BaseShader* LuminanceShader(const BaseMaterial* material);

}  // namespace hostrender
