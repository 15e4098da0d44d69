// Scene files: a document with its settings, render settings, object tree and scene-hook data.
//
// Layout after the stream header: layout version, document container, fps, time, the general,
// modeling and document settings, the render settings (count, then name and container of each, then
// the index of the active one), the objects in depth-first pre-order (count, then per object: parent
// index, type, name, local matrix, deform/editor/render mode, container and a block with its plug-in
// data), and last the scene hooks (count, then per hook: plug-in id, container and a block with its
// plug-in data). Links inside containers are stored as object indices in that pre-order.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "c4d_hyperfile.h"
#include "c4d_nodedata.h"
#include "c4d_plugins.h"
#include "generated/particle_links.h"
#include "host_internal.h"
#include "object_order.h"
#include "scenefile/geometry_io.h"
#include "scenefile/material_io.h"

namespace {

using hostinternal::kSceneFileIdent;
constexpr Int32 kLayoutVersion = 1;
constexpr DOCUMENTSETTINGS kStoredSettings[] = {DOCUMENTSETTINGS::GENERAL, DOCUMENTSETTINGS::MODELING,
                                                DOCUMENTSETTINGS::DOCUMENT};

struct DocumentDeleter {
  void operator()(BaseDocument* doc) const { BaseDocument::Free(doc); }
};
using DocumentPtr = std::unique_ptr<BaseDocument, DocumentDeleter>;

Bool Report(String* errorText, const String& text) {
  if (errorText) *errorText = text;
  return false;
}

// The level a plug-in's data is written at (0 for node types without a plug-in).
Int32 DiskLevel(Int32 id, PLUGINTYPE type) {
  const BasePlugin* plugin = FindPlugin(id, type);
  return plugin ? plugin->diskLevel : 0;
}

String Quoted(const String& text) {
  return "\"" + text + "\"";
}

String ObjectDescription(const BaseObject& op) {
  return "object " + Quoted(op.GetName()) + " (type " + String::IntToString(op.GetType()) + ")";
}

String StreamErrorText(FILEERROR error) {
  switch (error) {
    case FILEERROR::READ:
      return "scene file is truncated";
    case FILEERROR::MEMORY:
      return "not enough memory to load the scene file";
    default:
      return "scene file is damaged";
  }
}

String OpenErrorText(FILEERROR error, const Filename& name) {
  switch (error) {
    case FILEERROR::OPEN:
      return "cannot open " + name.GetString();
    case FILEERROR::READ:
      return "scene file is truncated";
    default:
      return "not a scene file";
  }
}

Bool IsFinite(const Vector& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Bool IsFinite(const Matrix& m) {
  return IsFinite(m.off) && IsFinite(m.v1) && IsFinite(m.v2) && IsFinite(m.v3);
}

Bool IsMode(Int32 mode) {
  return mode == MODE_ON || mode == MODE_OFF || mode == MODE_UNDEF;
}

// ---- writing ----

class SceneWriter {
 public:
  // The stream looks links up in the writer's object order while the writer lives.
  SceneWriter(HyperFile& hf, BaseDocument& doc) : hf_(hf), doc_(doc), order_(&doc) {
    hf_.SetObjectOrder(&order_);
  }
  ~SceneWriter() { hf_.SetObjectOrder(nullptr); }
  SceneWriter(const SceneWriter&) = delete;
  SceneWriter& operator=(const SceneWriter&) = delete;

  Bool Write() {
    return WriteDocumentValues() && WriteRenderData() && WriteObjects() && WriteSceneHooks() &&
           (hostinternal::WriteMaterialsBlock(hf_, doc_) || Failed("cannot write the materials"));
  }
  // Why Write failed, when the stream itself did not.
  const String& GetErrorText() const { return errorText_; }

 private:
  Bool WriteDocumentValues() {
    if (!hf_.WriteInt32(kLayoutVersion) || !hf_.WriteContainer(*doc_.GetDataInstance()) ||
        !hf_.WriteInt32(doc_.GetFps()) || !hf_.WriteTime(doc_.GetTime()))
      return false;
    for (const DOCUMENTSETTINGS which : kStoredSettings) {
      if (!hf_.WriteContainer(doc_.GetSettings(which))) return false;
    }
    return true;
  }

  Bool WriteRenderData() {
    std::vector<const RenderData*> all;
    for (const RenderData* rd = doc_.GetFirstRenderData(); rd; rd = rd->GetNext())
      all.push_back(rd);
    Int32 activeIndex = -1;
    if (!hf_.WriteInt32(static_cast<Int32>(all.size()))) return false;
    for (size_t i = 0; i < all.size(); ++i) {
      if (!hf_.WriteString(all[i]->GetName()) || !hf_.WriteContainer(*all[i]->GetDataInstance()))
        return false;
      if (all[i] == doc_.GetActiveRenderData()) activeIndex = static_cast<Int32>(i);
    }
    return hf_.WriteInt32(activeIndex);
  }

  Bool WriteObjects() {
    const std::vector<BaseObject*>& objects = order_.GetObjects();
    if (!hf_.WriteInt32(static_cast<Int32>(objects.size()))) return false;
    // Pre-order puts every parent before its children.
    for (BaseObject* op : objects) {
      if (!WriteObject(*op, order_.IndexOf(op->GetUp()))) return false;
    }
    return true;
  }

  Bool WriteObject(BaseObject& op, Int32 parentIndex) {
    return hf_.WriteInt32(parentIndex) && hf_.WriteInt32(op.GetType()) && hf_.WriteString(op.GetName()) &&
           hf_.WriteMatrix(op.GetMl()) && hf_.WriteBool(op.GetDeformMode()) &&
           hf_.WriteInt32(op.GetEditorMode()) && hf_.WriteInt32(op.GetRenderMode()) &&
           hf_.WriteContainer(*op.GetDataInstance()) &&
           WriteNodeData(op, DiskLevel(op.GetType(), PLUGINTYPE::OBJECT), ObjectDescription(op));
  }

  Bool WriteSceneHooks() {
    std::vector<BaseSceneHook*> hooks;
    for (GeListNode* hook = doc_.GetFirstSceneHook(); hook; hook = hook->GetNext())
      hooks.push_back(static_cast<BaseSceneHook*>(hook));
    if (!hf_.WriteInt32(static_cast<Int32>(hooks.size()))) return false;
    for (BaseSceneHook* hook : hooks) {
      const Int32 id = hook->GetType();
      if (!hf_.WriteInt32(id) || !hf_.WriteContainer(*hook->GetDataInstance()) ||
          !WriteNodeData(*hook, DiskLevel(id, PLUGINTYPE::SCENEHOOK),
                         "scene hook " + String::IntToString(id)))
        return false;
    }
    return true;
  }

  // The node's plug-in data, in a block that carries the node type and the plug-in's disk level.
  Bool WriteNodeData(BaseList2D& node, Int32 level, const String& what) {
    if (!hf_.BeginWriteBlock(node.GetType(), level)) return false;
    NodeData* data = node.GetNodeData();
    if (data && !data->Write(&node, &hf_)) return Failed("cannot write the data of " + what);
    if (auto* op = dynamic_cast<BaseObject*>(&node); op && !hostinternal::WriteGeometry(hf_, *op))
      return Failed("cannot write the geometry of " + what);
    if (auto* op = dynamic_cast<BaseObject*>(&node); op && !hostinternal::WriteTagsBlock(hf_, *op, doc_))
      return Failed("cannot write the tags of " + what);
    return hf_.EndWriteBlock();
  }

  Bool Failed(const String& text) {
    if (errorText_.IsEmpty()) errorText_ = text;
    return false;
  }

  HyperFile& hf_;
  BaseDocument& doc_;
  // The document's objects as they are stored; the tree does not change while it is saved.
  const hostinternal::ObjectOrder order_;
  String errorText_;
};

// ---- reading ----

class SceneReader {
 public:
  explicit SceneReader(HyperFile& hf) : hf_(hf) {}

  // The document read from the stream; nullptr (and nothing left behind) on failure.
  BaseDocument* Read(const Filename& name) {
    doc_.reset(BaseDocument::Alloc());
    if (!doc_) {
      Failed("not enough memory for a new document");
      return nullptr;
    }
    hf_.SetDocument(doc_.get());
    const Bool read = ReadEverything();
    hf_.SetDocument(nullptr);
    if (!read) {
      doc_.reset();
      return nullptr;
    }
    doc_->SetDocumentName(name.GetFile());
    doc_->SetDocumentPath(name.GetDirectory());
    return doc_.release();
  }

  // Merges the file into an open document: the file is read as for loading, but its top-level
  // objects move over to the document before the scene hooks read, and the hooks read into the
  // document's own hooks. On failure the objects that moved are removed again.
  Bool Merge(BaseDocument& target, const Filename& name) {
    mergeTarget_ = &target;
    DocumentPtr rest(Read(name));
    mergeTarget_ = nullptr;
    if (rest) return true;
    for (BaseObject* op : mergedObjects_)
      BaseObject::Free(op);
    return false;
  }

  const String& GetErrorText() const { return errorText_; }

 private:
  Bool ReadEverything() {
    if (!ReadDocumentValues() || !ReadRenderData() || !ReadObjects()) return false;
    ResolveAllLinks();
    if (mergeTarget_) MoveObjectsToMergeTarget();
    // Hooks come last: they may look at the document's objects while they read. Links to particle
    // groups find them once the particle system has read its groups, which a merge appends to the
    // groups the document holds.
    groupsBefore_ = std::max(hostinternal::ParticleGroupCount(&HookDocument()), Int32(1));
    if (!ReadSceneHooks()) return false;
    groupsRead_ = true;
    ResolveAllLinks();
    if (!hostinternal::ReadMaterialsBlock(hf_, HookDocument(), pendingMaterials_,
                                          [this](BaseContainer& bc) { ResolveLinks(bc); }))
      return Failed("the materials are damaged");
    return true;
  }

  void MoveObjectsToMergeTarget() {
    BaseObject* last = static_cast<BaseObject*>(HostNodeAccess::Objects(mergeTarget_).GetLast());
    while (BaseObject* op = doc_->GetFirstObject()) {
      op->Remove();
      mergeTarget_->InsertObject(op, nullptr, last);
      mergedObjects_.push_back(op);
      last = op;
    }
    hf_.SetDocument(mergeTarget_);
  }

  BaseDocument& HookDocument() const { return mergeTarget_ ? *mergeTarget_ : *doc_; }

  Bool ReadDocumentValues() {
    Int32 version = 0;
    if (!hf_.ReadInt32(&version)) return StreamFailed();
    if (version != kLayoutVersion)
      return Failed("scene file layout " + String::IntToString(version) + " is not supported");
    BaseContainer data;
    Int32 fps = 0;
    BaseTime time;
    if (!hf_.ReadContainer(&data) || !hf_.ReadInt32(&fps) || !hf_.ReadTime(&time)) return StreamFailed();
    if (fps < 1) return Failed("scene file holds an invalid frame rate (" + String::IntToString(fps) + ")");
    if (!std::isfinite(time.Get())) return Failed("scene file holds an invalid document time");
    *doc_->GetDataInstance() = std::move(data);
    doc_->SetFps(fps);
    doc_->SetTime(time);
    for (const DOCUMENTSETTINGS which : kStoredSettings) {
      BaseContainer settings;
      if (!hf_.ReadContainer(&settings)) return StreamFailed();
      *doc_->GetSettingsInstance(which) = std::move(settings);
    }
    return true;
  }

  Bool ReadRenderData() {
    RemoveDefaultRenderData();
    Int32 count = 0;
    if (!hf_.ReadInt32(&count)) return StreamFailed();
    if (count < 0) return Damaged();
    for (Int32 i = 0; i < count; ++i) {
      String name;
      BaseContainer data;
      if (!hf_.ReadString(&name) || !hf_.ReadContainer(&data)) return StreamFailed();
      RenderData* rd = RenderData::Alloc();
      if (!rd) return Failed("not enough memory for the render settings");
      rd->SetName(name);
      *rd->GetDataInstance() = std::move(data);
      doc_->InsertRenderData(rd, renderData_.empty() ? nullptr : renderData_.back());
      renderData_.push_back(rd);
    }
    Int32 activeIndex = -1;
    if (!hf_.ReadInt32(&activeIndex)) return StreamFailed();
    if (activeIndex < -1 || activeIndex >= count) return Damaged();
    doc_->SetActiveRenderData(activeIndex >= 0 ? renderData_[static_cast<size_t>(activeIndex)] : nullptr);
    return true;
  }

  // A new document comes with render settings of its own; the file's replace them.
  void RemoveDefaultRenderData() {
    doc_->SetActiveRenderData(nullptr);
    while (RenderData* rd = doc_->GetFirstRenderData()) {
      rd->Remove();
      RenderData::Free(rd);
    }
  }

  Bool ReadObjects() {
    Int32 count = 0;
    if (!hf_.ReadInt32(&count)) return StreamFailed();
    if (count < 0) return Damaged();
    for (Int32 i = 0; i < count; ++i) {
      if (!ReadObject()) return false;
    }
    return true;
  }

  Bool ReadObject() {
    Int32 parentIndex = 0;
    Int32 type = 0;
    if (!hf_.ReadInt32(&parentIndex) || !hf_.ReadInt32(&type)) return StreamFailed();
    if (parentIndex < -1 || parentIndex >= static_cast<Int32>(objects_.size())) return Damaged();
    BaseObject* op = BaseObject::Alloc(type);
    if (!op) return Failed(CannotCreateText(type));
    InsertLast(op, parentIndex >= 0 ? objects_[static_cast<size_t>(parentIndex)] : nullptr);
    objects_.push_back(op);

    String name;
    Matrix ml;
    Bool deformMode = true;
    Int32 editorMode = MODE_UNDEF;
    Int32 renderMode = MODE_UNDEF;
    BaseContainer data;
    if (!hf_.ReadString(&name) || !hf_.ReadMatrix(&ml) || !hf_.ReadBool(&deformMode) ||
        !hf_.ReadInt32(&editorMode) || !hf_.ReadInt32(&renderMode) || !hf_.ReadContainer(&data))
      return StreamFailed();
    op->SetName(name);
    if (!IsFinite(ml)) return Failed(ObjectDescription(*op) + " holds an invalid matrix");
    for (const auto& [which, mode] : {std::pair{"editor", editorMode}, std::pair{"render", renderMode}}) {
      if (!IsMode(mode))
        return Failed(ObjectDescription(*op) + " holds an invalid " + which + " mode (" +
                      String::IntToString(mode) + ")");
    }
    op->SetMl(ml);
    op->SetDeformMode(deformMode);
    op->SetEditorMode(editorMode);
    op->SetRenderMode(renderMode);
    *op->GetDataInstance() = std::move(data);
    return ReadObjectData(*op);
  }

  // Appends op as the last child of parent, or as the last top-level object.
  void InsertLast(BaseObject* op, BaseObject* parent) {
    if (parent) {
      doc_->InsertObject(op, parent, static_cast<BaseObject*>(parent->GetDownLast()));
    } else {
      doc_->InsertObject(op, nullptr, lastTopLevel_);
      lastTopLevel_ = op;
    }
  }

  Bool ReadObjectData(BaseObject& op) {
    Int32 id = 0;
    Int32 level = 0;
    if (!hf_.BeginReadBlock(&id, &level)) return StreamFailed();
    if (id != op.GetType()) return Damaged();
    NodeData* data = op.GetNodeData();
    if (data && !data->Read(&op, &hf_, level))
      return Failed("cannot read the data of " + ObjectDescription(op));
    if (!hostinternal::ReadGeometry(hf_, op))
      return Failed("the geometry of " + ObjectDescription(op) + " is damaged");
    if (!hostinternal::ReadTagsBlock(hf_, op, pendingMaterials_))
      return Failed("the tags of " + ObjectDescription(op) + " are damaged");
    if (!hf_.EndReadBlock()) return StreamFailed();
    return true;
  }

  Bool ReadSceneHooks() {
    Int32 count = 0;
    if (!hf_.ReadInt32(&count)) return StreamFailed();
    if (count < 0) return Damaged();
    for (Int32 i = 0; i < count; ++i) {
      if (!ReadSceneHook()) return false;
    }
    return true;
  }

  Bool ReadSceneHook() {
    Int32 id = 0;
    BaseContainer data;
    Int32 blockId = 0;
    Int32 level = 0;
    if (!hf_.ReadInt32(&id) || !hf_.ReadContainer(&data)) return StreamFailed();
    const Int32 outside = hf_.GetReadBlockDepth();
    if (!hf_.BeginReadBlock(&blockId, &level)) return StreamFailed();
    if (blockId != id) return Damaged();
    // The data of a hook that is not registered any more is skipped.
    if (BaseSceneHook* hook = HookDocument().FindSceneHook(id)) {
      ResolveLinks(data);
      if (!mergeTarget_) *hook->GetDataInstance() = std::move(data);
      if (NodeData* hookData = hook->GetNodeData()) {
        // A hook answers false when it has nothing to read, and whatever it read lies within its block
        // (checked against the file above), so neither its answer nor a stream error it caused stops
        // the load. It may answer with blocks of its own still open: the load goes on after its block.
        hookData->Read(hook, &hf_, level);
        hf_.SetError(FILEERROR::NONE);
        if (hf_.GetReadBlockDepth() <= outside)
          return Failed("scene hook " + String::IntToString(id) + " ended a block it did not begin");
      }
    }
    if (!hf_.EndReadBlocksTo(outside)) return StreamFailed();
    return true;
  }

  void ResolveAllLinks() {
    ResolveLinks(*doc_->GetDataInstance());
    for (const DOCUMENTSETTINGS which : kStoredSettings)
      ResolveLinks(*doc_->GetSettingsInstance(which));
    for (RenderData* rd : renderData_)
      ResolveLinks(*rd->GetDataInstance());
    for (BaseObject* op : objects_)
      ResolveLinks(*op->GetDataInstance());
  }

  // Turns the object indices that links were read as into links to the objects read.
  void ResolveLinks(BaseContainer& bc) const {
    for (auto& [id, value] : bc)
      ResolveLinks(value);
  }

  // A value's own link, or the links within its sub-container or its custom data.
  void ResolveLinks(GeData& value) const {
    if (BaseContainer* sub = value.GetContainer()) {
      ResolveLinks(*sub);
      return;
    }
    if (CustomDataType* custom = value.GetCustomDataType(value.GetType())) {
      for (GeData* link : custom->GetLinks())
        ResolveLinks(*link);
      return;
    }
    const LinkValue* link = value.GetLinkValue();
    if (!link || link->pendingIndex == -1) return;
    if (link->pendingIndex <= hostinternal::kFirstGroupLink) {
      if (groupsRead_)
        value.SetLinkValue(
            LinkValue{GroupLinkSerial(Int64{hostinternal::kFirstGroupLink} - link->pendingIndex), -1});
      return;
    }
    const auto index = static_cast<size_t>(link->pendingIndex);
    const UInt64 serial = index < objects_.size() ? objects_[index]->GetLinkSerial() : 0;
    value.SetLinkValue(LinkValue{serial, -1});
  }

  // The serial of the group at place `index` of the file's particle system (the root group 0), or 0.
  UInt64 GroupLinkSerial(Int64 index) const {
    const Int64 place = index == 0 ? 0 : groupsBefore_ - 1 + index;
    if (place > std::numeric_limits<Int32>::max()) return 0;
    const ParticleGroup* group = hostinternal::ParticleGroupAt(&HookDocument(), static_cast<Int32>(place));
    return group ? group->GetLinkSerial() : 0;
  }

  static String CannotCreateText(Int32 type) {
    const String typeText = String::IntToString(type);
    if (!FindPlugin(type, PLUGINTYPE::OBJECT) && !hostinternal::IsHostObjectType(type))
      return "unknown object type " + typeText;
    return "cannot create an object of type " + typeText;
  }

  Bool StreamFailed() { return Failed(StreamErrorText(hf_.GetError())); }
  Bool Damaged() { return Failed("scene file is damaged"); }
  Bool Failed(const String& text) {
    if (errorText_.IsEmpty()) errorText_ = text;
    return false;
  }

  HyperFile& hf_;
  DocumentPtr doc_;
  std::vector<RenderData*> renderData_;
  std::vector<BaseObject*> objects_;  // in the order of the file
  BaseObject* lastTopLevel_ = nullptr;
  String errorText_;
  BaseDocument* mergeTarget_ = nullptr;
  Int32 groupsBefore_ = 1;   // particle groups of the document before its hooks read, the root included
  Bool groupsRead_ = false;  // the particle system has read its groups: group links can be resolved
  std::vector<BaseObject*> mergedObjects_;  // moved over to the merge target
  std::vector<hostinternal::PendingMaterialLink>
      pendingMaterials_;  // texture tags waiting for their material
};

}  // namespace

BaseDocument* LoadDocument(const Filename& name, SCENEFILTER /*flags*/, String* errorText) {
  HyperFile hf;
  if (!hf.Open(kSceneFileIdent, name, FILEOPEN::READ)) {
    Report(errorText, OpenErrorText(hf.GetError(), name));
    return nullptr;
  }
  SceneReader reader(hf);
  BaseDocument* doc = reader.Read(name);
  if (!doc) Report(errorText, reader.GetErrorText());
  return doc;
}

Bool MergeDocument(BaseDocument* doc, const Filename& name, SCENEFILTER flags, String* errorText) {
  if (!doc) return Report(errorText, "no document to merge into");
  HyperFile hf;
  hf.SetFilterFlags(flags | SCENEFILTER::MERGESCENE);
  if (!hf.Open(kSceneFileIdent, name, FILEOPEN::READ))
    return Report(errorText, OpenErrorText(hf.GetError(), name));
  SceneReader reader(hf);
  if (!reader.Merge(*doc, name)) return Report(errorText, reader.GetErrorText());
  return true;
}

Bool SaveDocument(BaseDocument* doc, const Filename& name, String* errorText) {
  if (!doc) return Report(errorText, "no document to save");
  const String cannotWrite = "cannot write " + name.GetString();
  HyperFile hf;
  hf.SetDocument(doc);
  if (!hf.Open(kSceneFileIdent, name, FILEOPEN::WRITE)) return Report(errorText, cannotWrite);
  SceneWriter writer(hf, *doc);
  if (!writer.Write()) {
    // A failed stream is not written out, so the file on disk stays as it was.
    if (hf.GetError() == FILEERROR::NONE) hf.SetError(FILEERROR::WRITE);
    hf.Close();
    return Report(errorText, writer.GetErrorText().IsPopulated() ? writer.GetErrorText() : cannotWrite);
  }
  if (!hf.Close()) return Report(errorText, cannotWrite);
  return true;
}
