// The plug-in base classes: a plug-in derives from the base of its kind and overrides the operations
// it needs; the host's defaults answer for the rest.
#pragma once

#include "c4d_basedraw.h"
#include "c4d_hyperfile.h"
#include "c4d_nodes.h"

class HyperFile;
class BaseSceneLoader;
class BaseThread;

class NodeData {
 public:
  NodeData() = default;
  NodeData(const NodeData&) = delete;
  NodeData& operator=(const NodeData&) = delete;
  virtual ~NodeData() = default;

  virtual Bool Init(GeListNode* node);
  virtual void Free(GeListNode* node);
  virtual Bool Read(GeListNode* node, HyperFile* hf, Int32 level);
  virtual Bool Write(GeListNode* node, HyperFile* hf);
  virtual Bool CopyTo(NodeData* dest, GeListNode* snode, GeListNode* dnode, COPYFLAGS flags,
                      AliasTrans* trans);
  virtual Bool Message(GeListNode* node, Int32 type, void* data);
  virtual Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags);
  virtual Bool GetDParameter(GeListNode* node, const DescID& id, GeData& value, DESCFLAGS_GET& flags);
  virtual Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& value, DESCFLAGS_SET& flags);
  virtual Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& value, DESCFLAGS_ENABLE flags,
                            const BaseContainer* itemdesc);

  // The node this data belongs to.
  GeListNode* Get() const { return node_; }

 private:
  friend struct HostNodeAccess;
  GeListNode* node_ = nullptr;
};

// What the host hands a generator while it builds caches.
class HierarchyHelp {
 public:
  explicit HierarchyHelp(BaseDocument* doc = nullptr, BaseThread* thread = nullptr)
      : doc_(doc), thread_(thread) {}
  BaseDocument* GetDocument() const { return doc_; }
  // The thread the caches are built on.
  BaseThread* GetThread() const { return thread_; }

 private:
  BaseDocument* doc_;
  BaseThread* thread_;
};

// Makes the plug-in data of a node; nullptr when there is no memory.
using DataAllocator = NodeData*();

// Keys and mouse state handed to handle detection.
enum class QUALIFIER : Int32 { NONE = 0, SHIFT = 1, CTRL = 2, ALT = 4, MOUSEHIT = 1024 };
HOST_ENUM_FLAGS(QUALIFIER)

enum class HANDLECONSTRAINTTYPE : Int32 { LINEAR = 0, PLANAR = 1, FREE = 2 };

// One handle of an object, in the object's space.
struct HandleInfo {
  Vector position;
  Vector direction;
  HANDLECONSTRAINTTYPE type = HANDLECONSTRAINTTYPE::LINEAR;
};

class ObjectData : public NodeData {
 public:
  virtual void GetDimension(BaseObject* op, Vector* mp, Vector* rad);
  // Draws the object into a view, once for every draw pass. The default draws nothing.
  virtual DRAWRESULT Draw(BaseObject* op, DRAWPASS pass, BaseDraw* view, BaseDrawHelp* help);
  // The handle under the cursor at (x, y), or NOTOK; the default finds none.
  virtual Int32 DetectHandle(BaseObject* op, BaseDraw* view, Int32 x, Int32 y, QUALIFIER qualifier);
  virtual Int32 GetHandleCount(BaseObject* op);
  virtual void GetHandle(BaseObject* op, Int32 index, HandleInfo& info);
  virtual void SetHandle(BaseObject* op, Int32 index, Vector p, const HandleInfo& info);
  // A generator's geometry: the host calls it while the object is dirty and keeps the answer as the
  // object's cache (answering the existing cache keeps it). nullptr: no geometry.
  virtual BaseObject* GetVirtualObjects(BaseObject* op, HierarchyHelp* hh);
};

// Info flag of an object plug-in that generates geometry (GetVirtualObjects).
enum : Int32 { OBJECT_GENERATOR = 4 };

class SceneHookData : public NodeData {};

// A page of the host's preferences dialog. Its values live in the world preference container.
class PrefsDialogObject : public NodeData {
 public:
  // Sets the page's defaults: with a description, the default of the element `id`; without one, the
  // missing values in the preference container. The host's default sets nothing.
  virtual Bool InitValues(const DescID& id, Description* description = nullptr);

 protected:
  // With a description: the element descId gets value as its default (DESC_DEFAULT). Without one:
  // prefs[key] becomes value unless it already holds a value of the same kind. False when there is
  // neither the element nor a container to write to.
  static Bool InitPrefsValue(Int32 key, const GeData& value, Description* description, const DescID& descId,
                             BaseContainer* prefs);
};

class SceneLoaderData : public NodeData {
 public:
  virtual Bool Identify(BaseSceneLoader* node, const Filename& name, UChar* probe, Int32 size);
  // Reads the file into doc; FILEERROR::NONE when it did.
  virtual FILEERROR Load(BaseSceneLoader* node, const Filename& name, BaseDocument* doc,
                         SCENEFILTER filterflags, String* error, BaseThread* bt);
};

// Message plug-ins receive the host's core messages and may ask for a timer.
class MessageData {
 public:
  MessageData() = default;
  MessageData(const MessageData&) = delete;
  MessageData& operator=(const MessageData&) = delete;
  virtual ~MessageData() = default;
  // Milliseconds between timer core messages; 0 for none.
  virtual Int32 GetTimer();
  virtual Bool CoreMessage(Int32 id, const BaseContainer& bc);
};

// What the host's snapping hands a snap mode: the document and the view the query comes from.
struct SnapStruct {
  BaseDocument* doc = nullptr;
  BaseDraw* bd = nullptr;
};

// What a snap mode answers: the snapped placement (its offset is the snapped position), the object
// snapped to, and the mode that snapped.
struct SnapResult {
  Matrix mat;
  BaseList2D* target = nullptr;
  Int32 snapmode = 0;
};

// A snap mode. The host allocates it and calls Init once; each snapping session runs InitSnap, any
// number of Snap and Draw calls, then FreeSnap; Free and the destructor come last.
class SnapData {
 public:
  SnapData() = default;
  SnapData(const SnapData&) = delete;
  SnapData& operator=(const SnapData&) = delete;
  virtual ~SnapData() = default;
  virtual Bool Init();
  virtual void Free();
  virtual Bool InitSnap(const SnapStruct& ss);
  // Snaps the world-space point p; true with result filled when the mode snapped.
  virtual Bool Snap(const Vector& p, const SnapStruct& ss, SnapResult& result);
  // Intersects a ray (start p, direction v) with what the mode snaps to.
  virtual Bool Intersect(const Vector& p, const Vector& v, const SnapStruct& ss, SnapResult& result);
  virtual void FreeSnap(const SnapStruct& ss);
  // Draws the mode's indicator into the view after it has drawn the scene.
  virtual Bool Draw(const SnapStruct& ss, BaseDocument* doc, BaseDraw* bd, BaseDrawHelp* bh, BaseThread* bt);
  virtual Bool GetCursorInfo(const SnapStruct& ss, BaseDocument* doc, BaseDraw* bd, Float x, Float y,
                             BaseContainer& bc);
  virtual Bool MouseInput(const SnapStruct& ss, BaseDocument* doc, BaseDraw* bd, const BaseContainer& msg);
  virtual Bool KeyboardInput(const SnapStruct& ss, BaseDocument* doc, BaseDraw* bd, const BaseContainer& msg);
};

using SnapDataAllocator = SnapData*();

class BaseSceneLoader : public BaseList2D {
 protected:
  explicit BaseSceneLoader(Int32 type) : BaseList2D(type) {}
  ~BaseSceneLoader() override = default;
  friend struct HostNodeAccess;
};
