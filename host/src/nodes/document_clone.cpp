// Copies of documents and objects as the host makes them: a document clone for rendering (values,
// settings, render settings, objects, the scene hooks' data through their CopyTo and the active view's
// cameras; the clone is not among the open documents), and copy and paste of an object into another
// document.
#include "c4d_nodedata.h"
#include "host/hostctl.h"
#include "host_internal.h"

namespace {

void CopyDocumentValues(const BaseDocument& source, BaseDocument& clone) {
  clone.SetName(source.GetName());
  clone.SetData(source.GetData());
  for (const DOCUMENTSETTINGS which :
       {DOCUMENTSETTINGS::GENERAL, DOCUMENTSETTINGS::MODELING, DOCUMENTSETTINGS::DOCUMENT})
    *clone.GetSettingsInstance(which) = source.GetSettings(which);
  clone.SetFps(source.GetFps());
  clone.SetTime(source.GetTime());
  clone.SetDocumentName(source.GetDocumentName());
  clone.SetDocumentPath(source.GetDocumentPath());
}

// The video posts of render settings, each with its container and whatever its CopyTo hands over.
Bool CopyVideoPosts(const RenderData& source, RenderData& copy, COPYFLAGS flags, AliasTrans* trans) {
  BaseVideoPost* last = nullptr;
  for (BaseVideoPost* node = source.GetFirstVideoPost(); node; node = node->GetNext()) {
    BaseVideoPost* const target = BaseVideoPost::Alloc(node->GetType());
    if (!target) return false;
    copy.InsertVideoPost(target, last);
    last = target;
    target->SetName(node->GetName());
    target->SetData(node->GetData());
    NodeData* const data = node->GetNodeData();
    if (data && !data->CopyTo(target->GetNodeData(), node, target, flags, trans)) return false;
  }
  return true;
}

Bool CopyRenderData(const BaseDocument& source, BaseDocument& clone, COPYFLAGS flags, AliasTrans* trans) {
  clone.SetActiveRenderData(nullptr);
  HostNodeAccess::RenderDataList(&clone).FreeAll();
  RenderData* last = nullptr;
  for (const RenderData* rd = source.GetFirstRenderData(); rd; rd = rd->GetNext()) {
    RenderData* const copy = RenderData::Alloc();
    if (!copy) return false;
    copy->SetName(rd->GetName());
    copy->SetData(rd->GetData());
    clone.InsertRenderData(copy, last);
    if (!CopyVideoPosts(*rd, *copy, flags, trans)) return false;
    if (rd == source.GetActiveRenderData()) clone.SetActiveRenderData(copy);
    last = copy;
  }
  return true;
}

// The materials, in order; the texture tags of the clone's objects are pointed at the copies.
Bool CopyMaterials(const BaseDocument& source, BaseDocument& clone) {
  std::vector<std::pair<const BaseMaterial*, BaseMaterial*>> copies;
  BaseMaterial* last = nullptr;
  for (const BaseMaterial* material = source.GetFirstMaterial(); material; material = material->GetNext()) {
    BaseMaterial* const copy = BaseMaterial::Alloc(material->GetType());
    if (!copy) return false;
    copy->SetName(material->GetName());
    copy->SetData(material->GetData());
    clone.InsertMaterial(copy, last);
    last = copy;
    copies.emplace_back(material, copy);
    if (!hostinternal::CopyShaders(*material, *copy, source, clone)) return false;
  }
  for (BaseObject* op : hostinternal::CollectObjects(&clone)) {
    for (BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext()) {
      auto* texture = dynamic_cast<TextureTag*>(tag);
      if (!texture) continue;
      for (const auto& [original, copy] : copies)
        if (texture->GetMaterial() == original) texture->SetMaterial(copy);
    }
  }
  return true;
}

Bool CopyObjects(const BaseDocument& source, BaseDocument& clone, COPYFLAGS flags, AliasTrans* trans) {
  BaseObject* last = nullptr;
  for (const BaseObject* op = source.GetFirstObject(); op; op = op->GetNext()) {
    BaseObject* const copy = op->GetClone(flags, trans);
    if (!copy) return false;
    clone.InsertObject(copy, nullptr, last);
    last = copy;
  }
  return true;
}

// Each hook of the clone (made by the registration, as in any new document) takes the source hook's
// container and whatever the hook's CopyTo hands over.
Bool CopySceneHooks(const BaseDocument& source, BaseDocument& clone, COPYFLAGS flags, AliasTrans* trans) {
  for (GeListNode* node = source.GetFirstSceneHook(); node; node = node->GetNext()) {
    auto* const hook = static_cast<BaseSceneHook*>(node);
    BaseSceneHook* const target = clone.FindSceneHook(hook->GetType());
    if (!target) continue;
    target->SetData(hook->GetData());
    NodeData* const data = hook->GetNodeData();
    if (data && !data->CopyTo(target->GetNodeData(), hook, target, flags, trans)) return false;
  }
  return true;
}

}  // namespace

namespace hostinternal {

BaseDocument* CloneDocument(const BaseDocument& source, COPYFLAGS flags, AliasTrans* trans) {
  BaseDocument* clone = BaseDocument::Alloc();
  if (!clone) return nullptr;
  CopyDocumentValues(source, *clone);
  if (!CopyRenderData(source, *clone, flags, trans) || !CopyObjects(source, *clone, flags, trans) ||
      !CopyMaterials(source, *clone) || !CopySceneHooks(source, *clone, flags, trans) ||
      !CopyActiveView(source, *clone)) {
    BaseDocument::Free(clone);
    return nullptr;
  }
  return clone;
}

}  // namespace hostinternal

namespace hostctl {

BaseObject* CopyPasteObject(const BaseObject* op, BaseDocument* target) {
  if (!op || !target) return nullptr;
  BaseObject* const copy = op->GetClone(COPYFLAGS::NONE, nullptr);
  if (copy) target->InsertObject(copy, nullptr, nullptr);
  return copy;
}

}  // namespace hostctl
