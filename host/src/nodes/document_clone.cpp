// Copies of documents and objects as the host makes them: a document clone for rendering (values,
// settings, render settings, objects and the scene hooks' data through their CopyTo; the clone is not
// among the open documents), and copy and paste of an object into another document.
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

Bool CopyRenderData(const BaseDocument& source, BaseDocument& clone) {
  clone.SetActiveRenderData(nullptr);
  HostNodeAccess::RenderDataList(&clone).FreeAll();
  RenderData* last = nullptr;
  for (const RenderData* rd = source.GetFirstRenderData(); rd; rd = rd->GetNext()) {
    RenderData* const copy = RenderData::Alloc();
    if (!copy) return false;
    copy->SetName(rd->GetName());
    copy->SetData(rd->GetData());
    clone.InsertRenderData(copy, last);
    if (rd == source.GetActiveRenderData()) clone.SetActiveRenderData(copy);
    last = copy;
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
  if (!CopyRenderData(source, *clone) || !CopyObjects(source, *clone, flags, trans) ||
      !CopySceneHooks(source, *clone, flags, trans)) {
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
