// Shaders and the shader lists of named nodes.
#include "c4d_plugins.h"
#include "c4d_shader.h"
#include "host_internal.h"

void ShaderListDeleter::operator()(GeListHead* shaders) const {
  if (!shaders) return;
  shaders->FreeAll();
  DeleteObj(shaders);
}

void BaseList2D::InsertShader(BaseShader* shader, BaseShader* pred) {
  if (!shader) return;
  if (pred && pred->GetUp() == nullptr && pred->IsInserted()) {
    shader->InsertAfter(pred);
    return;
  }
  if (!shaders_) shaders_.reset(NewObjClear<GeListHead>());
  if (shaders_) shaders_->InsertLast(shader);
}

BaseShader* BaseList2D::GetFirstShader() const {
  return shaders_ ? static_cast<BaseShader*>(shaders_->first) : nullptr;
}

BaseShader* BaseShader::Alloc(Int32 type) {
  const BasePlugin* plugin = FindPlugin(type, PLUGINTYPE::SHADER);
  if (!plugin) return nullptr;
  BaseShader* shader = HostNodeAccess::NewNode<BaseShader>(type);
  if (!shader) return nullptr;
  if (!HostNodeAccess::AttachNodeData(shader, plugin->allocator)) {
    HostNodeAccess::DestroyNode(shader);
    return nullptr;
  }
  return shader;
}

void BaseShader::Free(BaseShader*& shader) {
  if (!shader) return;
  shader->Remove();
  HostNodeAccess::DestroyNode(shader);
  shader = nullptr;
}
