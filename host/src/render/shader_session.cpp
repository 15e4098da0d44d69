/*
 * Walks the shader list of each material in the document at construction and calls InitRender on
 * every shader with ShaderData node data, keeping those that answer OK. The destructor calls
 * FreeRender on exactly those. LuminanceShader reads a material's luminance link only while the
 * channel's switch is set.
 */
#include "render/shader_session.h"

namespace hostrender {

namespace {

ShaderData* DataOf(BaseShader* shader) {
  // A null shader, or node data that is not ShaderData, gives nullptr.
  return shader ? dynamic_cast<ShaderData*>(shader->GetNodeData()) : nullptr;
}

}  // namespace

ShaderSession::ShaderSession(BaseDocument& doc, VolumeData& vd) {
  InitRenderStruct irs(&doc);
  irs.vd = &vd;
  for (BaseMaterial* material = doc.GetFirstMaterial(); material; material = material->GetNext()) {
    for (BaseShader* shader = material->GetFirstShader(); shader; shader = shader->GetNext()) {
      ShaderData* const data = DataOf(shader);
      if (data && data->InitRender(shader, irs) == INITRENDERRESULT::OK) prepared_.push_back(shader);
    }
  }
}

ShaderSession::~ShaderSession() {
  // prepared_ holds only shaders whose InitRender answered OK, so each FreeRender pairs with one
  // successful InitRender.
  for (BaseShader* shader : prepared_)
    DataOf(shader)->FreeRender(shader);
}

BaseShader* LuminanceShader(const BaseMaterial* material) {
  if (!material || !material->GetDataInstance()->GetBool(MATERIAL_USE_LUMINANCE)) return nullptr;
  return dynamic_cast<BaseShader*>(material->GetDataInstance()->GetLink(MATERIAL_LUMINANCE_SHADER));
}

}  // namespace hostrender
