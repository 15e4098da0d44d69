#include "shaders/multi_instance_shader.h"

namespace {

constexpr Int kReservedRanges = 4096;

Vector Linear(const Vector& srgb) {
  return TransformColor(srgb, COLORSPACETRANSFORMATION::SRGB_TO_LINEAR);
}

}  // namespace

NodeData* SpvMultiInstanceShader::Alloc() {
  return NewObjClear<SpvMultiInstanceShader>();
}

Bool SpvMultiInstanceShader::Init(GeListNode* /*node*/) {
  ranges_.EnsureCapacity(kReservedRanges);
  return true;
}

Int SpvMultiInstanceShader::FindRange(const BaseObject* source) const {
  for (Int i = 0; i < ranges_.GetCount(); ++i)
    if (ranges_[i].source == source) return i;
  return -1;
}

// The ranges hold for one render only: the ray objects of an earlier render say nothing about the
// indices of this one.
INITRENDERRESULT SpvMultiInstanceShader::InitRender(BaseShader* /*shader*/, const InitRenderStruct& irs) {
  ranges_.Flush();
  const VolumeData* const vd = irs.vd;
  if (!vd) return INITRENDERRESULT::OK;
  for (Int32 i = 0; i < vd->GetObjCount(); ++i) {
    const RayObject* const ray = vd->GetObj(i);
    BaseObject* const source = ray ? ray->link : nullptr;
    if (!source) continue;
    if (const Int found = FindRange(source); found >= 0) {
      InstanceRange& range = ranges_[found];
      if (i < range.first) range.first = i;
      if (i > range.last) range.last = i;
    } else if (!ranges_.Append(InstanceRange{source, i, i})) {
      return INITRENDERRESULT::OUTOFMEMORY;
    }
  }
  return INITRENDERRESULT::OK;
}

void SpvMultiInstanceShader::FreeRender(BaseShader* /*shader*/) {}

// The instance object holds sRGB colours (as the viewport shows them); both paths hand the renderer
// linear ones.
Vector SpvMultiInstanceShader::Output(BaseShader* /*shader*/, ChannelData* cd) {
  const VolumeData* const vd = cd ? cd->vd : nullptr;
  const RayObject* const ray = vd ? vd->op : nullptr;
  if (!ray) return Vector();
  if (ray->instanceColor) return Linear(*ray->instanceColor);
  const auto* const instances = dynamic_cast<const InstanceObject*>(ray->link);
  if (!ray->geometry || !instances || instances->GetType() != Oinstance) return Vector();
  const Int found = FindRange(ray->link);
  if (found < 0) return Vector();
  const Int64 index = vd->Obj_to_Num(ray) - ranges_[found].first;
  if (index < 0 || index >= instances->GetInstanceColorCount()) return Vector();
  return Linear(instances->GetInstanceColor(index));
}

SHADERINFO SpvMultiInstanceShader::GetRenderInfo(BaseShader* /*shader*/) {
  return SHADERINFO::BUMP_SUPPORT;
}
