#include "shaders/hair_shader.h"

#include <cstring>

#include "object/color_transformers.h"
#include "object/object_messages.h"

NodeData* SpvHairShader::Alloc() {
  return NewObjClear<SpvHairShader>();
}

SpvHairShader::~SpvHairShader() {
  FreeColours();
}

Bool SpvHairShader::Init(GeListNode* /*node*/) {
  record_ = HairRecord{};
  const Int32 id = 1000;
  const Int32 size = HairRecord::kSize;
  const HairColorCallback callback = &SpvHairShader::GuideColour;
  std::memcpy(record_.bytes.data(), &id, sizeof id);
  std::memcpy(record_.bytes.data() + 4, &size, sizeof size);
  std::memcpy(record_.bytes.data() + HairRecord::kCallbackOffset, &callback, sizeof callback);
  return true;
}

Bool SpvHairShader::Message(GeListNode* node, Int32 type, void* data) {
  if (type == MSG_HAIR_GET_OBJECT_RECORD) {
    // The hair system hands a message record to write the address into; without one there is
    // nothing to answer.
    if (!data) return false;
    static_cast<HairPluginMessage*>(data)->record = &record_;
    return true;
  }
  return ShaderData::Message(node, type, data);
}

Vector SpvHairShader::GuideColour(void* shaderData, Int32 guide) {
  const auto* const shader = static_cast<const SpvHairShader*>(shaderData);
  if (!shader || !shader->colours_.elements || guide < 0 || guide >= shader->colours_.count)
    return Vector(1.0);
  return shader->colours_.elements[guide];
}

// The colours of the linked cloud with the step of its decimation: the hair output makes its guides
// from a position request with the same step, so guide g stands on the point of colour g.
INITRENDERRESULT SpvHairShader::InitRender(BaseShader* shader, const InitRenderStruct& irs) {
  auto* const cloud =
      shader ? dynamic_cast<BaseObject*>(shader->GetDataInstance()->GetLink(kHairShaderCloudLink, irs.doc))
             : nullptr;
  FreeColours();
  if (!cloud) return INITRENDERRESULT::OK;
  colours_.step = ColorTransformers::GetDecimationStep(cloud);
  if (!cloud->Message(MSG_POINTCLOUD_GETCOLORVECTORS, &colours_)) FreeColours();
  DiagnosticOutput("hair shader colours: " + String::IntToString(GetColourCount()));
  return INITRENDERRESULT::OK;
}

void SpvHairShader::FreeRender(BaseShader* /*shader*/) {
  FreeColours();
}

Vector SpvHairShader::Output(BaseShader* /*shader*/, ChannelData* /*cd*/) {
  return Vector();
}

void SpvHairShader::FreeColours() {
  FreeVectorBuffer(colours_);
}
