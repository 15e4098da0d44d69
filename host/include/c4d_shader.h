// Shaders: nodes that a material's channels link, driven by a shader plug-in's data.
#pragma once

#include "c4d_customdata.h"
#include "c4d_nodedata.h"
#include "c4d_nodes.h"
#include "c4d_raytrace.h"

enum : Int32 {
  Xbase = 5707,
  MATERIAL_LUMINANCE_SHADER = 8002,  // the link of the luminance channel's shader
  MATERIAL_USE_COLOR = 2000,
  MATERIAL_USE_LUMINANCE = 2002,
  MATERIAL_USE_REFLECTION = 2004,
};

class BaseShader : public BaseList2D {
 public:
  // A new shader of a registered shader plug-in, initialised; nullptr for an unknown type, without
  // memory or when the plug-in's Init fails.
  static BaseShader* Alloc(Int32 type);
  static void Free(BaseShader*& shader);

  BaseShader* GetNext() const { return static_cast<BaseShader*>(next_); }

 protected:
  explicit BaseShader(Int32 type) : BaseList2D(type) {}
  ~BaseShader() override = default;
  friend struct HostNodeAccess;
};

enum class INITRENDERRESULT : Int32 { OK = 0, OUTOFMEMORY = -100, ASSETMISSING = -101, UNKNOWNERROR = -102 };
enum class SHADERINFO : Int32 { NONE = 0, TRANSFORM = 4, BUMP_SUPPORT = 16 };
HOST_ENUM_FLAGS(SHADERINFO)

// One sample a shader colours: the point, its normal and texture coordinate, and the render's volume
// data with the current ray object (nullptr outside a render).
struct ChannelData {
  Vector p;
  Vector n;
  Vector uvw;
  VolumeData* vd = nullptr;
};

class ShaderData : public NodeData {
 public:
  // Once per render before any sample, on the host's thread.
  virtual INITRENDERRESULT InitRender(BaseShader* shader, const InitRenderStruct& irs);
  // Once per render after the last sample.
  virtual void FreeRender(BaseShader* shader);
  // The colour of a sample; called on many render threads at once.
  virtual Vector Output(BaseShader* shader, ChannelData* cd);
  virtual SHADERINFO GetRenderInfo(BaseShader* shader);
};
