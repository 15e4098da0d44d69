// Colours each instance of the multi-instance output with the colour stored with it.
#pragma once

#include "c4d.h"

inline constexpr Int32 kSpvMultiInstanceShaderId = 1039907;

// The ray objects of one render that come from one source object: positions first to last in the
// render's list of ray objects.
struct InstanceRange {
  BaseObject* source = nullptr;
  Int64 first = 0;
  Int64 last = 0;
};

class SpvMultiInstanceShader : public ShaderData {
 public:
  static NodeData* Alloc();

  Bool Init(GeListNode* node) override;
  // Lists, for the render that starts, the ray objects of every source object.
  INITRENDERRESULT InitRender(BaseShader* shader, const InitRenderStruct& irs) override;
  void FreeRender(BaseShader* shader) override;
  // The linear colour of the instance the current ray object shows; black for other ray objects.
  Vector Output(BaseShader* shader, ChannelData* cd) override;
  SHADERINFO GetRenderInfo(BaseShader* shader) override;

  const maxon::BaseArray<InstanceRange>& GetRanges() const { return ranges_; }

 private:
  Int FindRange(const BaseObject* source) const;  // -1 for none

  maxon::BaseArray<InstanceRange> ranges_;
};
