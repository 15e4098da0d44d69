// Shaders and the shader lists of named nodes.
#include <map>
#include <vector>

#include "c4d_plugins.h"
#include "c4d_shader.h"
#include "host_internal.h"

// Frees every shader still in the list and then the head itself; a null head is ignored.
void ShaderListDeleter::operator()(GeListHead* shaders) const {
  if (!shaders) return;
  shaders->FreeAll();
  DeleteObj(shaders);
}

void BaseList2D::InsertShader(BaseShader* shader, BaseShader* pred) {
  if (!shader) return;
  // pred is used only when it is a top-level shader already in a list, and the new shader then
  // joins pred's list. Otherwise the shader goes last in this node's own list.
  if (pred && pred->GetUp() == nullptr && pred->IsInserted()) {
    shader->InsertAfter(pred);
    return;
  }
  // The head is made on the first insertion; if that allocation fails, the shader stays unlinked.
  if (!shaders_) shaders_.reset(NewObjClear<GeListHead>());
  if (shaders_) shaders_->InsertLast(shader);
}

BaseShader* BaseList2D::GetFirstShader() const {
  return shaders_ ? static_cast<BaseShader*>(shaders_->first) : nullptr;
}

namespace {

// Points every link of the container that names a key of the map at its value.
void Relink(BaseContainer& bc, const std::map<const BaseList2D*, BaseList2D*>& copies) {
  for (auto& [id, value] : bc) {
    if (BaseContainer* sub = value.GetContainer()) {
      Relink(*sub, copies);
      continue;
    }
    const BaseList2D* linked = value.GetLinkValue() ? value.GetLink() : nullptr;
    if (const auto found = copies.find(linked); linked && found != copies.end()) value.SetLink(found->second);
  }
}

}  // namespace

namespace hostinternal {

Bool CopyShaders(const BaseList2D& from, BaseList2D& to, const BaseDocument& source, BaseDocument& clone) {
  std::map<const BaseList2D*, BaseList2D*> copies;
  // Objects are paired by position in tree order, so a link to the source's third object becomes a
  // link to the clone's third. Objects past the end of the shorter list are not paired.
  const std::vector<BaseObject*> sourceObjects = CollectObjects(const_cast<BaseDocument*>(&source));
  const std::vector<BaseObject*> cloneObjects = CollectObjects(&clone);
  for (size_t i = 0; i < sourceObjects.size() && i < cloneObjects.size(); ++i)
    copies[sourceObjects[i]] = cloneObjects[i];
  std::vector<BaseShader*> made;
  BaseShader* last = nullptr;
  // Copies keep the source order: the first, with last null, goes at the end of to's list, and
  // each later one goes right after the previous copy.
  for (BaseShader* shader = from.GetFirstShader(); shader; shader = shader->GetNext()) {
    BaseShader* const copy = BaseShader::Alloc(shader->GetType());
    if (!copy) return false;
    copy->SetName(shader->GetName());
    copy->SetData(shader->GetData());
    to.InsertShader(copy, last);
    last = copy;
    copies[shader] = copy;
    made.push_back(copy);
  }
  // Links are rewritten only once all shaders exist, so a shader can be pointed at a later one in
  // the list.
  for (BaseShader* copy : made)
    Relink(*copy->GetDataInstance(), copies);
  Relink(*to.GetDataInstance(), copies);
  return true;
}

}  // namespace hostinternal

// Only registered shader plug-in types can be allocated, and a node whose data can't be attached
// is destroyed.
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

INITRENDERRESULT ShaderData::InitRender(BaseShader* /*shader*/, const InitRenderStruct& /*irs*/) {
  return INITRENDERRESULT::OK;
}
void ShaderData::FreeRender(BaseShader* /*shader*/) {}
Vector ShaderData::Output(BaseShader* /*shader*/, ChannelData* /*cd*/) {
  return Vector();
}
SHADERINFO ShaderData::GetRenderInfo(BaseShader* /*shader*/) {
  return SHADERINFO::NONE;
}
