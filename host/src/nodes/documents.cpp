// Documents: their objects, scene hooks, render settings and settings.
#include "c4d_customdata.h"
#include "c4d_plugins.h"
#include "host_internal.h"

namespace {
// Key in the document settings container under which Alloc stores the unit scale.
constexpr Int32 kDocumentUnitScale = 2117;
}

BaseDocument* BaseDocument::Alloc() {
  BaseDocument* doc = HostNodeAccess::NewDocument();
  if (!doc) return nullptr;
  // Without the list, every walk over the document's objects goes again.
  HostNodeAccess::ObjectList(doc).reset(NewObjClear<DocumentObjectList>());
  // Each list head gets the document as back pointer, which GeListNode::GetDocument reads from a
  // list's top node.
  doc->objects_.document = doc;
  doc->hooks_.document = doc;
  doc->renderData_.document = doc;
  doc->materials_.document = doc;
  // One hook per registered scene-hook plug-in. A hook that cannot be created or initialised is
  // dropped and the document is still returned.
  for (const BasePlugin* plugin : hostinternal::PluginsOfType(PLUGINTYPE::SCENEHOOK)) {
    BaseSceneHook* hook = HostNodeAccess::NewSceneHook(plugin->id);
    if (!hook) continue;
    if (!HostNodeAccess::AttachNodeData(hook, plugin->allocator)) {
      HostNodeAccess::DestroyNode(hook);
      continue;
    }
    doc->hooks_.InsertLast(hook);
  }
  hostinternal::AddParticleSystemHook(doc);
  // If allocation fails, the document has no render setting and GetActiveRenderData returns
  // nullptr.
  if (RenderData* rd = RenderData::Alloc()) {
    rd->SetName("My Render Setting");
    doc->InsertRenderData(rd, nullptr);
    doc->SetActiveRenderData(rd);
  }
  doc->settings_[static_cast<int>(DOCUMENTSETTINGS::DOCUMENT)].SetData(
      kDocumentUnitScale, GeData(CUSTOMDATATYPE_UNITSCALE, UnitScaleData(1.0, DOCUMENT_UNIT::CM)));
  return doc;
}

void BaseDocument::Free(BaseDocument*& doc) {
  if (!doc) return;
  doc->Remove();
  HostNodeAccess::DestroyNode(doc);
  doc = nullptr;
}

BaseDocument::~BaseDocument() {
  // Each list destroys its nodes, children first, together with their plug-in data.
  objects_.FreeAll();
  hooks_.FreeAll();
  renderData_.FreeAll();
  materials_.FreeAll();
}

void BaseDocument::InsertObject(BaseObject* op, BaseObject* parent, BaseObject* pred) {
  if (!op) return;
  // pred takes precedence over parent. With neither, the object becomes the document's first
  // top-level object.
  if (pred) {
    op->InsertAfter(pred);
  } else if (parent) {
    op->InsertUnder(parent);
  } else {
    objects_.InsertFirst(op);
  }
}

BaseSceneHook* BaseDocument::FindSceneHook(Int32 id) const {
  for (GeListNode* hook = hooks_.first; hook; hook = hook->GetNext())
    if (hook->GetType() == id) return static_cast<BaseSceneHook*>(hook);
  return nullptr;
}

RenderData* BaseDocument::GetActiveRenderData() const {
  // Only a setting still linked in this document's list counts as active. A removed one yields
  // nullptr.
  for (RenderData* rd = GetFirstRenderData(); rd; rd = rd->GetNext())
    if (rd == activeRenderData_) return rd;
  return nullptr;
}

void BaseDocument::InsertRenderData(RenderData* rd, RenderData* pred) {
  if (!rd) return;
  if (pred) {
    rd->InsertAfter(pred);
  } else {
    renderData_.InsertLast(rd);
  }
}

BaseContainer* BaseDocument::GetSettingsInstance(DOCUMENTSETTINGS which) {
  const auto index = static_cast<size_t>(which);
  // An out-of-range value gives nullptr here, and an empty copy in GetSettings.
  return index < std::size(settings_) ? &settings_[index] : nullptr;
}

BaseContainer BaseDocument::GetSettings(DOCUMENTSETTINGS which) const {
  const auto index = static_cast<size_t>(which);
  return index < std::size(settings_) ? settings_[index] : BaseContainer();
}
