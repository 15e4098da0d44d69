// Declarations shared by the host's own sources (not part of the SDK surface).
#pragma once

#include <cmath>
#include <concepts>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "c4d.h"
#include "c4d_basedraw.h"
#include "c4d_basetag.h"
#include "c4d_videopost.h"

// A document's objects in tree order as last walked, with the count of tree changes they hold for.
struct DocumentObjectList {
  std::mutex mutex;
  UInt64 treeChanges = 0;
  Bool walked = false;
  std::vector<BaseObject*> objects;
};

// Creates and destroys nodes and reaches their internals.
struct HostNodeAccess {
  // Allocates a bare node of a node class in host memory; nullptr without memory.
  template <typename T, typename... Args>
  static T* NewNode(Args&&... args) {
    void* mem = hostmem::Allocate(static_cast<Int>(sizeof(T)), true);
    if (!mem) return nullptr;
    return ::new (mem) T(std::forward<Args>(args)...);
  }
  // Frees a node that lies in no list: its plug-in data, its children, itself.
  static void DestroyNode(C4DAtom* node);
  // Frees a node without children that lies in no list: its plug-in data, itself.
  static void DestroyChildless(C4DAtom* node);

  // A bare object of the node class its type needs (point and polygon objects hold geometry).
  static BaseObject* NewObject(Int32 type);
  static BaseSceneHook* NewSceneHook(Int32 type) { return NewNode<BaseSceneHook>(type); }
  static BaseDocument* NewDocument() { return NewNode<BaseDocument>(); }
  static RenderData* NewRenderData() { return NewNode<RenderData>(); }
  static BaseSceneLoader* NewSceneLoader(Int32 type) { return NewNode<BaseSceneLoader>(type); }

  // Makes and attaches the plug-in data of a node through the plug-in's allocator and runs Init.
  // False when the allocator answers null or Init fails (the node is then without data).
  static Bool AttachNodeData(GeListNode* node, DataAllocator* allocator);
  static void SetNodeData(GeListNode* node, NodeData* data);

  static GeListHead& Objects(BaseDocument* doc) { return doc->objects_; }
  static GeListHead& Hooks(BaseDocument* doc) { return doc->hooks_; }
  static GeListHead& RenderDataList(BaseDocument* doc) { return doc->renderData_; }
  static DocumentViews* Views(BaseDocument* doc) { return doc->views_.get(); }
  static std::unique_ptr<DocumentObjectList, DocumentObjectListDeleter>& ObjectList(BaseDocument* doc) {
    return doc->objectList_;
  }
  static void SetLinkSerial(BaseList2D* node, UInt64 serial) { node->serial_ = serial; }
  // Copies name, container, matrix, modes, geometry and tags; false without memory.
  static Bool CopyObjectState(const BaseObject* from, BaseObject* to);
  // Copies the points (and polygons) of a point (polygon) object; false without memory.
  static Bool CopyGeometry(const BaseObject* from, BaseObject* to);
  static ObjectAttachments* Attachments(const BaseObject& op) { return op.Attachments(); }
  // A bare tag of the node class its type needs (variable tags hold entries, texture tags a link).
  static BaseTag* NewTag(Int32 type);
  static BaseMaterial* NewMaterial(Int32 type) { return NewNode<BaseMaterial>(type); }
  static BaseVideoPost* NewVideoPost(Int32 type) { return NewNode<BaseVideoPost>(type); }
  static GeListHead& VideoPosts(RenderData* rd) { return rd->videoPosts_; }
  static GeListHead& Materials(BaseDocument* doc) { return doc->materials_; }
  // Copies the tags of from (with their containers and entries) onto to, after the tags it has.
  static Bool CopyTags(const BaseObject& from, BaseObject& to);
  static void SetTagObject(BaseTag& tag, BaseObject* op) { tag.object_ = op; }
  static BaseDraw* NewBaseDraw() { return NewNode<BaseDraw>(); }
  static void SetFrame(BaseView& view, Int32 left, Int32 top, Int32 right, Int32 bottom) {
    view.frame_[0] = left;
    view.frame_[1] = top;
    view.frame_[2] = right;
    view.frame_[3] = bottom;
  }
};

namespace hostinternal {

// Converts a Float to an integer kind by a defined rule: cut toward zero, clamped to the kind's range,
// NaN as 0.
template <std::integral T>
T ClampToInteger(Float v) {
  if (std::isnan(v)) return 0;
  constexpr T lowest = std::numeric_limits<T>::min();
  constexpr T highest = std::numeric_limits<T>::max();
  // Both limits are powers of two (less one), so they convert to the nearest Float exactly or round
  // up to the next power; comparing with >= keeps every value that passes within range.
  if (v <= static_cast<Float>(lowest)) return lowest;
  if (v >= static_cast<Float>(highest)) return highest;
  return static_cast<T>(v);
}

// The ident of scene-file streams.
inline constexpr Int32 kSceneFileIdent = 0x53434E45;  // "SCNE"

// The node with this link serial, while it exists.
BaseList2D* ResolveLink(UInt64 serial);
void RegisterLinkTarget(BaseList2D* node);
void UnregisterLinkTarget(const BaseList2D* node);

// Object types the host itself provides (null, polygon, spline, point objects and stand-ins).
Bool IsHostObjectType(Int32 type);

// Registered plug-ins of a type, in registration order.
std::vector<const BasePlugin*> PluginsOfType(PLUGINTYPE type);

// Description resources loaded by modules, by resource name.
const Description* FindDescriptionResource(const String& name);
// The descriptions the host carries itself, by id; nullptr for other ids.
const Description* FindHostDescription(Int32 id);

// Tells resource loading which module's code runs (empty: none).
void SetCurrentModuleDirectory(const std::string& directory);

// Whether a test made the documents' undo calls fail (hostctl::FailUndo).
Bool UndoStartFails();
Bool UndoAddFails();

// Every object of a document in depth-first pre-order (parents before children).
std::vector<BaseObject*> CollectObjects(BaseDocument* doc);
// Counts every change to any node tree (an insertion or a removal), so that what was read from a tree
// is known to hold while the count stays the same.
void NoteTreeChange();
UInt64 TreeChanges();

// Releases the vertex buffers and program factories that a node left behind (every index).
void ReleaseGlResourcesOf(const C4DAtom* node);

// The caches and tags of an object (made on first use); nullptr without memory.
ObjectAttachments* AttachmentsOf(const BaseObject& op);

// A bare object of the generated kinds (hair, instances, splines, emitters), else a plain object.
BaseObject* NewGeneratedObject(Int32 type);

// Copies the shaders of a node of source onto its copy in clone: containers, links among the node's
// shaders and links to source's objects pointed at their copies (objects in the same tree order).
// False without memory.
Bool CopyShaders(const BaseList2D& from, BaseList2D& to, const BaseDocument& source, BaseDocument& clone);

// Gives a new document the host's particle system (its scene hook).
void AddParticleSystemHook(BaseDocument* doc);

// The clone's active view looks as the source's active view does: the editor camera's placement and
// lens, the frame, the clipping range and the scene camera (the clone's copy of it, objects in the
// same tree order). Nothing changes when the source was never looked through; false without memory.
Bool CopyActiveView(const BaseDocument& source, BaseDocument& clone);

// A copy of a document as the host makes one for rendering; not among the open documents.
BaseDocument* CloneDocument(const BaseDocument& source, COPYFLAGS flags, AliasTrans* trans);

}  // namespace hostinternal
