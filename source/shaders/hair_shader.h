// Colours each hair guide of the hair output with the colour of the point it was made from: the
// host's hair renderer asks the colour callback of the shader's hair record for every guide.
#pragma once

#include <array>

#include "c4d.h"
#include "points/vector_helpers.h"

inline constexpr Int32 kSpvHairShaderId = 1052741;
// The shader's link to the point-cloud object whose colours it hands out.
inline constexpr Int32 kHairShaderCloudLink = 1000;

// The 128-byte record the hair system keeps for the shader.
struct HairRecord {
  static constexpr Int32 kSize = 128;
  static constexpr size_t kCallbackOffset = 72;
  std::array<UChar, kSize> bytes{};
};

class SpvHairShader : public ShaderData {
 public:
  static NodeData* Alloc();
  ~SpvHairShader() override;

  Bool Init(GeListNode* node) override;
  Bool Message(GeListNode* node, Int32 type, void* data) override;
  INITRENDERRESULT InitRender(BaseShader* shader, const InitRenderStruct& irs) override;
  void FreeRender(BaseShader* shader) override;
  // Black: the hair takes its colour through the callback only.
  Vector Output(BaseShader* shader, ChannelData* cd) override;

  // The colour of guide g: the linked cloud's colour g while there is one, else white.
  static Vector GuideColour(void* shaderData, Int32 guide);

  const HairRecord& GetHairRecord() const { return record_; }
  Int32 GetColourCount() const { return colours_.elements ? colours_.count : 0; }
  void FreeColours();

 private:
  HairRecord record_;
  VectorBuffer colours_;
};
