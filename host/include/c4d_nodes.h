// Nodes of the host: atoms, list nodes, named nodes with a parameter container, objects, scene hooks,
// render settings and documents, with parameter and message routing to the node's plug-in data.
#pragma once

#include <memory>
#include <vector>

#include "c4d_gedata.h"
#include "c4d_memory.h"
#include "c4d_misc.h"

class NodeData;
class BaseDocument;
class BaseDraw;
class Description;
class GeListNode;
struct GeListHead;
class AliasTrans {};
class BaseTag;
class BaseBitmap;
class BaseDraw;
class HierarchyHelp;
class BaseThread;
class BaseShader;
class BaseMaterial;
class BaseVideoPost;
class VariableTag;

// What the host keeps beside an object (its caches and tags) and beside a document (its views); made
// on first use and freed with their node.
struct ObjectAttachments;
struct ObjectAttachmentsDeleter {
  void operator()(ObjectAttachments* attachments) const;
};
struct ShaderListDeleter {
  void operator()(GeListHead* shaders) const;
};
struct DocumentViews;
struct DocumentViewsDeleter {
  void operator()(DocumentViews* views) const;
};
struct DocumentObjectList;
struct DocumentObjectListDeleter {
  void operator()(DocumentObjectList* list) const;
};

enum class DESCFLAGS_GET : Int32 { NONE = 0, PARAM_GET = 2 };
HOST_ENUM_FLAGS(DESCFLAGS_GET)
enum class DESCFLAGS_SET : Int32 { NONE = 0, PARAM_SET = 2, USERINTERACTION = 4, FORCESET = 128 };
HOST_ENUM_FLAGS(DESCFLAGS_SET)
enum class DESCFLAGS_DESC : Int32 { NONE = 0, LOADED = 2, NEEDDEFAULTVALUE = 32 };
HOST_ENUM_FLAGS(DESCFLAGS_DESC)
enum class DESCFLAGS_ENABLE : Int32 { NONE = 0 };

enum class MULTIMSG_ROUTE : Int32 { NONE = 0, UP = 1, ROOT = 2, DOWN = 3, BROADCAST = 4 };
enum class DIRTYFLAGS : Int32 { NONE = 0, MATRIX = 2, DATA = 4, CACHE = 16, CHILDREN = 32 };
HOST_ENUM_FLAGS(DIRTYFLAGS)
enum class UNDOTYPE : Int32 { NONE = 0, CHANGE = 40, CHANGE_SMALL = 41, NEWOBJ = 44, DELETEOBJ = 45 };
enum class DOCUMENTSETTINGS : Int32 { GENERAL = 0, MODELING = 1, DOCUMENT = 2 };

// Node messages the host sends.
enum : Int32 {
  MSG_DESCRIPTION_COMMAND = 18,
  MSG_DESCRIPTION_POSTSETPARAMETER = 19,
  MSG_MENUPREPARE = 22,
  MSG_DESCRIPTION_GETBITMAP = 27,
  MSG_ENABLESTATE_CHANGED = 200000125,  // the object was switched on or off
};

// Data of MSG_DESCRIPTION_COMMAND: the pressed button.
struct DescriptionCommand {
  DescID _descId;
};

// Data of MSG_DESCRIPTION_GETBITMAP: the bitmap button and a slot for its bitmap, which the host
// frees once it has shown it.
struct DescriptionGetBitmap {
  DescID _descId;
  BaseBitmap* _bmp = nullptr;
};

// Data of MSG_DESCRIPTION_POSTSETPARAMETER: the parameter that was set.
struct DescriptionPostSetValue {
  const DescID* descid = nullptr;
  Bool userset = false;
};

// Built-in node types.
enum : Int32 {
  Onull = 5140,
  Opolygon = 5100,
  Ospline = 5101,
  Ocamera = 5103,
  Olight = 5102,
  Opoint = 5156,
  Obase = 5155,
  Rbase = 5120,
  Tbase = 5612,
  Hbase = 5620,
  Ddocument = 110059,
};

enum : Int32 { MODE_ON = 0, MODE_OFF = 1, MODE_UNDEF = 2 };

class C4DAtom {
 public:
  C4DAtom(const C4DAtom&) = delete;
  C4DAtom& operator=(const C4DAtom&) = delete;

  Int32 GetType() const { return type_; }
  // Whether the node is of the type or of a type derived from it (a polygon object is a point object).
  Bool IsInstanceOf(Int32 type) const;

  // Sends a message to this node's plug-in data (true when the node has none).
  Bool Message(Int32 type, void* data = nullptr);
  // Sends a message along a route: BROADCAST reaches this node and everything below it (a document:
  // all of its objects), depth first, parents before their children.
  Bool MultiMessage(MULTIMSG_ROUTE route, Int32 type, void* data);

  // Parameter access, routed through the plug-in data (GetDParameter/SetDParameter) and, unless the
  // plug-in handled it, the node's container.
  virtual Bool GetParameter(const DescID& id, GeData& value, DESCFLAGS_GET flags);
  virtual Bool SetParameter(const DescID& id, const GeData& value, DESCFLAGS_SET flags);
  virtual Bool GetEnabling(const DescID& id, const GeData& value, DESCFLAGS_ENABLE flags,
                           const BaseContainer* itemdesc);
  virtual Bool GetDescription(Description* description, DESCFLAGS_DESC flags);

  // A copy of the node (and, unless NO_HIERARCHY, its children); nullptr on failure. A document is
  // copied as the host copies it for rendering: the copy is not among the open documents.
  C4DAtom* GetClone(COPYFLAGS flags, AliasTrans* trans) const;
  Bool CopyTo(C4DAtom* dest, COPYFLAGS flags, AliasTrans* trans) const;

 protected:
  explicit C4DAtom(Int32 type) : type_(type) {}
  virtual ~C4DAtom() = default;
  friend struct HostNodeAccess;

  Int32 type_;
};

class GeListNode : public C4DAtom {
 public:
  GeListNode* GetNext() const { return next_; }
  GeListNode* GetPred() const { return pred_; }
  GeListNode* GetUp() const { return up_; }
  GeListNode* GetDown() const { return down_; }
  GeListNode* GetDownLast() const { return downLast_; }

  // Insertion: the node must not lie in a list yet. The list then owns it. Every insertion and
  // removal takes constant time.
  void InsertBefore(GeListNode* next);
  void InsertAfter(GeListNode* pred);
  void InsertUnder(GeListNode* parent);
  void InsertUnderLast(GeListNode* parent);
  // Takes the node (with its children) out of its list; the caller owns it again.
  void Remove();
  Bool IsInserted() const { return up_ || next_ || pred_ || head_; }

  // The document the node lies in, or nullptr.
  BaseDocument* GetDocument() const;
  NodeData* GetNodeData() const { return nodeData_; }
  template <typename T>
  T* GetNodeData() const {
    return static_cast<T*>(nodeData_);
  }

 protected:
  explicit GeListNode(Int32 type) : C4DAtom(type) {}
  ~GeListNode() override;
  friend struct HostNodeAccess;
  friend struct GeListHead;

  GeListNode* up_ = nullptr;
  GeListNode* down_ = nullptr;
  GeListNode* downLast_ = nullptr;  // the last child, so that appending a child takes constant time
  GeListNode* next_ = nullptr;
  GeListNode* pred_ = nullptr;
  GeListHead* head_ = nullptr;  // the top-level list the node lies in, when it has no parent
  NodeData* nodeData_ = nullptr;

 private:
  // Where the last node of the list this node lies in is kept (nullptr for a list without owner).
  GeListNode** ListTail();
};

// A top-level list of nodes (a document's objects, its render settings, the open documents).
struct GeListHead {
  GeListNode* first = nullptr;
  GeListNode* last = nullptr;
  BaseDocument* document = nullptr;
  void InsertFirst(GeListNode* node);
  void InsertLast(GeListNode* node);
  GeListNode* GetLast() const { return last; }
  // Frees every node of the list.
  void FreeAll();
};

class BaseList2D : public GeListNode {
 public:
  String GetName() const { return name_; }
  void SetName(const String& name) { name_ = name; }
  // The node's parameter container.
  BaseContainer* GetDataInstance() { return &data_; }
  const BaseContainer* GetDataInstance() const { return &data_; }
  BaseContainer GetData() const { return data_; }
  void SetData(const BaseContainer& bc) { data_ = bc; }
  UInt64 GetLinkSerial() const { return serial_; }

  Bool GetParameter(const DescID& id, GeData& value, DESCFLAGS_GET flags) override;
  Bool SetParameter(const DescID& id, const GeData& value, DESCFLAGS_SET flags) override;

  // Dirty counters: SetDirty counts up the given kinds, GetDirty sums them.
  void SetDirty(DIRTYFLAGS flags);
  UInt32 GetDirty(DIRTYFLAGS flags) const;

  // The shaders the node owns (a material's channels link them), in order. The node owns a shader
  // from its insertion on.
  void InsertShader(BaseShader* shader, BaseShader* pred = nullptr);
  BaseShader* GetFirstShader() const;

 protected:
  explicit BaseList2D(Int32 type);
  ~BaseList2D() override;
  friend struct HostNodeAccess;

  String name_;
  BaseContainer data_;
  UInt64 serial_;
  UInt32 dirtyMatrix_ = 0;
  UInt32 dirtyData_ = 0;
  UInt32 dirtyCache_ = 0;
  UInt32 dirtyChildren_ = 0;
  std::unique_ptr<GeListHead, ShaderListDeleter> shaders_;
};

class BaseObject : public BaseList2D {
 public:
  // A new object of a built-in or registered type, initialised; nullptr when the type is unknown,
  // memory is short or the plug-in's Init fails.
  static BaseObject* Alloc(Int32 type);
  static void Free(BaseObject*& op);

  BaseObject* GetNext() const { return static_cast<BaseObject*>(next_); }
  BaseObject* GetPred() const { return static_cast<BaseObject*>(pred_); }
  BaseObject* GetUp() const { return static_cast<BaseObject*>(up_); }
  BaseObject* GetDown() const { return static_cast<BaseObject*>(down_); }

  // Local matrix (relative to the parent) and global matrix.
  Matrix GetMl() const { return ml_; }
  void SetMl(const Matrix& m);
  Matrix GetMg() const;
  void SetMg(const Matrix& m);
  Matrix GetUpMg() const;

  // The enabled state (generators and deformers compute only while it is on).
  Bool GetDeformMode() const { return deformMode_; }
  void SetDeformMode(Bool on) { deformMode_ = on; }
  Int32 GetEditorMode() const { return editorMode_; }
  void SetEditorMode(Int32 mode) { editorMode_ = mode; }
  Int32 GetRenderMode() const { return renderMode_; }
  void SetRenderMode(Int32 mode) { renderMode_ = mode; }

  // Bounding box centre and half size as the plug-in data reports them ((0,0,0) without data).
  Vector GetMp() const;
  Vector GetRad() const;

  BaseObject* GetClone(COPYFLAGS flags, AliasTrans* trans) const;

  // Caches: the geometry a generator made (GetVirtualObjects) and what deformers made of it; both
  // belong to the host. The objects inside a cache name the generator as their cache parent.
  BaseObject* GetCache(HierarchyHelp* hh = nullptr) const;
  BaseObject* GetDeformCache() const;
  BaseObject* GetCacheParent() const;
  // Whether the object changed in one of the kinds since its cache was last built.
  Bool IsDirty(DIRTYFLAGS flags) const;
  // Whether the cache is out of date: there is none, or it was marked dirty (DIRTYFLAGS::CACHE).
  Bool CheckCache(HierarchyHelp* hh) const;

  // Tags: the object owns them, in order.
  BaseTag* GetFirstTag() const;
  BaseTag* GetTag(Int32 type, Int32 nr = 0) const;
  // A new tag of the type, after pred or first; nullptr without memory.
  BaseTag* MakeTag(Int32 type, BaseTag* pred = nullptr);
  // Copies this object's tags onto dest, after its tags. Each filter is 1 (only such tags), 0 (none
  // of them) or -1 (either): visible tags (every tag here), variable tags (entries per element) and
  // hierarchical tags (none here). False when dest is missing or memory is short.
  Bool CopyTagsTo(BaseObject* dest, Int32 visible, Int32 variable, Int32 hierarchical,
                  AliasTrans* trans) const;
  // A new variable tag of the type with count zeroed entries, after pred or first; nullptr for a type
  // that is not a variable tag type, a negative count or without memory.
  VariableTag* MakeVariableTag(Int32 type, Int32 count, BaseTag* pred = nullptr);

 protected:
  explicit BaseObject(Int32 type) : BaseList2D(type) {}
  ~BaseObject() override = default;
  friend struct HostNodeAccess;
  // nullptr without memory.
  ObjectAttachments* Attachments() const;

  Matrix ml_;
  Bool deformMode_ = true;
  Int32 editorMode_ = MODE_UNDEF;
  Int32 renderMode_ = MODE_UNDEF;
  mutable std::unique_ptr<ObjectAttachments, ObjectAttachmentsDeleter> attachments_;
};

class BaseSceneHook : public BaseList2D {
 protected:
  explicit BaseSceneHook(Int32 type) : BaseList2D(type) {}
  ~BaseSceneHook() override = default;
  friend struct HostNodeAccess;
};

// Render settings of a document.
class RenderData : public BaseList2D {
 public:
  static RenderData* Alloc();
  static void Free(RenderData*& rd);
  RenderData* GetNext() const { return static_cast<RenderData*>(next_); }

  // The video posts a render with these settings runs, in order.
  BaseVideoPost* GetFirstVideoPost() const;
  // Inserts a video post after pred, or as the last one; the settings own it from then on.
  void InsertVideoPost(BaseVideoPost* pvp, BaseVideoPost* pred = nullptr);

 protected:
  RenderData() : BaseList2D(Rbase) {}
  ~RenderData() override;
  friend struct HostNodeAccess;

  GeListHead videoPosts_;
};

enum : Int32 {
  RDATA_RENDERENGINE = 5300,
  RDATA_XRES = 1001,
  RDATA_YRES = 1002,
  RDATA_LINEARWORKFLOW = 1090,  // Bool, on when missing
  RDATA_COLORPROFILE = 1091,    // Int32, a DOCUMENT_COLORPROFILE value; sRGB when missing
};

class BaseDocument : public BaseList2D {
 public:
  // A new document with one instance of every registered scene hook and one render setting.
  static BaseDocument* Alloc();
  static void Free(BaseDocument*& doc);

  BaseDocument* GetNext() const { return static_cast<BaseDocument*>(next_); }
  BaseDocument* GetPred() const { return static_cast<BaseDocument*>(pred_); }

  BaseObject* GetFirstObject() const { return static_cast<BaseObject*>(objects_.first); }
  // Inserts op under parent after pred; with neither, as the first object of the scene.
  void InsertObject(BaseObject* op, BaseObject* parent, BaseObject* pred);
  BaseSceneHook* FindSceneHook(Int32 id) const;
  BaseSceneHook* GetFirstSceneHook() const { return static_cast<BaseSceneHook*>(hooks_.first); }

  // The document's materials, in order; the document owns them.
  BaseMaterial* GetFirstMaterial() const;
  // Inserts a material after pred, or as the first one.
  void InsertMaterial(BaseMaterial* material, BaseMaterial* pred = nullptr);

  RenderData* GetFirstRenderData() const { return static_cast<RenderData*>(renderData_.first); }
  RenderData* GetActiveRenderData() const;
  void InsertRenderData(RenderData* rd, RenderData* pred);
  void SetActiveRenderData(RenderData* rd) { activeRenderData_ = rd; }

  BaseContainer* GetSettingsInstance(DOCUMENTSETTINGS which);
  BaseContainer GetSettings(DOCUMENTSETTINGS which) const;

  BaseTime GetTime() const { return time_; }
  void SetTime(const BaseTime& t) { time_ = t; }
  Int32 GetFps() const { return fps_; }
  void SetFps(Int32 fps) { fps_ = fps; }

  Filename GetDocumentName() const { return documentName_; }
  void SetDocumentName(const Filename& name) { documentName_ = name; }
  Filename GetDocumentPath() const { return documentPath_; }
  void SetDocumentPath(const Filename& path) { documentPath_ = path; }

  // Undo steps: AddUndo is valid only between StartUndo and EndUndo.
  Bool StartUndo();
  Bool AddUndo(UNDOTYPE type, void* data);
  Bool EndUndo();

  struct UndoEntry {
    UNDOTYPE type;
    GeListNode* node;
  };
  const std::vector<std::vector<UndoEntry>>& GetUndoHistory() const { return undoSteps_; }

  // The views of the document (made on first use): the active one and the one that renders.
  BaseDraw* GetActiveBaseDraw();
  BaseDraw* GetRenderBaseDraw();
  Int32 GetBaseDrawCount();
  BaseDraw* GetBaseDraw(Int32 index);
  // Makes another view the active one (and the one that renders).
  void SetActiveBaseDraw(Int32 index);

  // Evaluates the scene; with caches, every generator whose object changed builds its cache again.
  Bool ExecutePasses(BaseThread* bt, Bool animation, Bool expressions, Bool caches, Int32 flags);

 protected:
  BaseDocument() : BaseList2D(Ddocument) {}
  ~BaseDocument() override;
  friend struct HostNodeAccess;

  GeListHead objects_;
  GeListHead hooks_;
  GeListHead renderData_;
  GeListHead materials_;
  RenderData* activeRenderData_ = nullptr;
  BaseContainer settings_[3];
  BaseTime time_;
  Int32 fps_ = 30;
  Filename documentName_;
  Filename documentPath_;
  Int32 undoDepth_ = 0;
  std::vector<std::vector<UndoEntry>> undoSteps_;
  std::unique_ptr<DocumentViews, DocumentViewsDeleter> views_;
  std::unique_ptr<DocumentObjectList, DocumentObjectListDeleter> objectList_;
};

// The open documents.
BaseDocument* GetFirstDocument();
BaseDocument* GetActiveDocument();
// Appends a document to the open documents; the list owns it from then on.
void InsertBaseDocument(BaseDocument* doc);
void SetActiveDocument(BaseDocument* doc);
// Closes and frees an open document; the next one becomes active.
void KillDocument(BaseDocument*& doc);

// A list of node references (owns none of them).
class AtomArray {
 public:
  static AtomArray* Alloc();
  static void Free(AtomArray*& arr);

  Int32 GetCount() const { return static_cast<Int32>(atoms_.GetCount()); }
  C4DAtom* GetIndex(Int32 index) const { return index >= 0 && index < GetCount() ? atoms_[index] : nullptr; }
  Bool Append(C4DAtom* atom) { return atoms_.Append(atom) != nullptr; }
  void Flush() { atoms_.Flush(); }

 private:
  maxon::BaseArray<C4DAtom*> atoms_;
};
