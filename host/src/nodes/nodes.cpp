/*
 * Core of the node tree. A registry maps each BaseList2D's serial to the live node. Nodes are
 * linked through GeListNode's up_/down_/pred_/next_ pointers, and GeListHead holds the top level
 * of each list. Messages, parameters and descriptions pass from an atom to its NodeData. Objects
 * carry matrices and can be cloned, and documents own scene hooks, render data, settings and undo
 * groups. A process-wide list tracks the open documents and the active one. BaseDocument::Alloc
 * gives each list head a document pointer, which GetDocument reads from a list's top node. The
 * Free functions and FreeAll unlink a node and then destroy it through
 * HostNodeAccess::DestroyNode, which frees the children first.
 */
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "c4d_customdata.h"
#include "c4d_description.h"
#include "c4d_nodedata.h"
#include "c4d_plugins.h"
#include "host/hostctl.h"
#include "host_internal.h"

// ---- link targets ----

namespace {

// Guards g_linkTargets, so registration from constructors and destructors and lookups from
// ResolveLink cannot interleave.
std::mutex g_linkMutex;
// Maps a serial to its live node. An entry exists from a BaseList2D's constructor to its
// destructor, so a resolved pointer is only usable while that node lives.
std::unordered_map<UInt64, BaseList2D*> g_linkTargets;
// Starts at 1 and only counts up, so serial 0 is never issued and ResolveLink(0) finds nothing.
std::atomic<UInt64> g_nextSerial{1};

}  // namespace

namespace hostinternal {

// Returns nullptr for a serial whose node has been destroyed or never existed.
BaseList2D* ResolveLink(UInt64 serial) {
  const std::scoped_lock lock(g_linkMutex);
  const auto it = g_linkTargets.find(serial);
  return it == g_linkTargets.end() ? nullptr : it->second;
}

void RegisterLinkTarget(BaseList2D* node) {
  const std::scoped_lock lock(g_linkMutex);
  // Serials come from a counter that does not repeat, so this adds a new entry rather than
  // replacing another node's.
  g_linkTargets[node->GetLinkSerial()] = node;
}

void UnregisterLinkTarget(const BaseList2D* node) {
  const std::scoped_lock lock(g_linkMutex);
  g_linkTargets.erase(node->GetLinkSerial());
}

namespace {
// Appends op, then its whole subtree, then each following sibling the same way, which is a
// depth-first pre-order walk. Example: A with children B and C, where B has child D, gives A, B,
// D, C. The recursion goes as deep as the hierarchy.
void CollectBelow(BaseObject* op, std::vector<BaseObject*>& out) {
  for (; op; op = op->GetNext()) {
    out.push_back(op);
    CollectBelow(op->GetDown(), out);
  }
}
}  // namespace

std::vector<BaseObject*> CollectObjects(BaseDocument* doc) {
  std::vector<BaseObject*> objects;
  // A null document yields an empty vector.
  if (doc) CollectBelow(doc->GetFirstObject(), objects);
  return objects;
}

}  // namespace hostinternal

// ---- node life cycle ----

void HostNodeAccess::DestroyNode(C4DAtom* node) {
  if (!node) return;
  if (auto* listNode = dynamic_cast<GeListNode*>(node)) {
    // Each child is unlinked before the recursive call, so down_ moves on to the next child and
    // the loop ends when none remain. Children are therefore destroyed before their parent.
    while (GeListNode* child = listNode->down_) {
      child->Remove();
      DestroyNode(child);
    }
    if (NodeData* data = listNode->nodeData_) {
      // The plug-in's Free runs while the node is still intact, before its NodeData is deleted and
      // the node itself destroyed.
      data->Free(listNode);
      listNode->nodeData_ = nullptr;
      DeleteObj(data);
      hostinternal::ReleaseGlResourcesOf(node);
    }
  }
  // dynamic_cast<void*> gives the start of the most-derived object, which a base pointer need not
  // equal. It must be taken before the destructor runs.
  void* start = dynamic_cast<void*>(node);
  node->~C4DAtom();
  hostmem::Release(start);
}

void HostNodeAccess::SetNodeData(GeListNode* node, NodeData* data) {
  // Links both ways so that the NodeData can reach its node.
  node->nodeData_ = data;
  if (data) data->node_ = node;
}

// Fails when there is no allocator, when the allocator returns null, or when Init rejects the
// node. On failure the node keeps no NodeData, and the caller still owns the node and must destroy
// it.
Bool HostNodeAccess::AttachNodeData(GeListNode* node, DataAllocator* allocator) {
  NodeData* data = allocator ? allocator() : nullptr;
  if (!data) return false;
  SetNodeData(node, data);
  if (data->Init(node)) return true;
  node->nodeData_ = nullptr;
  DeleteObj(data);
  return false;
}

void HostNodeAccess::CopyObjectState(const BaseObject* from, BaseObject* to) {
  // Copies only the name, container, local matrix and the three modes. Children and the NodeData's
  // own state are handled by the caller.
  to->name_ = from->name_;
  to->data_ = from->data_;
  to->ml_ = from->ml_;
  to->deformMode_ = from->deformMode_;
  to->editorMode_ = from->editorMode_;
  to->renderMode_ = from->renderMode_;
}

// ---- C4DAtom ----

Bool C4DAtom::Message(Int32 type, void* data) {
  auto* node = dynamic_cast<GeListNode*>(this);
  NodeData* nodeData = node ? node->GetNodeData() : nullptr;
  // An atom without NodeData accepts every message.
  return nodeData ? nodeData->Message(node, type, data) : true;
}

namespace {

void CollectSubtree(GeListNode* node, std::vector<GeListNode*>& out) {
  for (GeListNode* child = node->GetDown(); child; child = child->GetNext()) {
    out.push_back(child);
    CollectSubtree(child, out);
  }
}

// The receivers of a routed message, in delivery order. They are gathered first so that a receiver
// may change the tree while the message travels.
std::vector<GeListNode*> RouteReceivers(C4DAtom* atom, MULTIMSG_ROUTE route) {
  std::vector<GeListNode*> receivers;
  // A document is not a receiver itself. BROADCAST and DOWN reach each of its objects in
  // pre-order, and every other route reaches nothing.
  if (auto* doc = dynamic_cast<BaseDocument*>(atom)) {
    if (route == MULTIMSG_ROUTE::BROADCAST || route == MULTIMSG_ROUTE::DOWN) {
      for (BaseObject* op : hostinternal::CollectObjects(doc))
        receivers.push_back(op);
    }
    return receivers;
  }
  auto* node = dynamic_cast<GeListNode*>(atom);
  if (!node) return receivers;
  switch (route) {
    case MULTIMSG_ROUTE::BROADCAST:
      receivers.push_back(node);
      CollectSubtree(node, receivers);
      break;
    case MULTIMSG_ROUTE::DOWN:
      CollectSubtree(node, receivers);
      break;
    case MULTIMSG_ROUTE::UP:
      // UP runs from the direct parent to the top ancestor and leaves out the node itself.
      for (GeListNode* up = node->GetUp(); up; up = up->GetUp())
        receivers.push_back(up);
      break;
    case MULTIMSG_ROUTE::ROOT: {
      // ROOT delivers to the top ancestor, or to the node itself when it has no parent.
      GeListNode* root = node;
      while (root->GetUp())
        root = root->GetUp();
      receivers.push_back(root);
      break;
    }
    case MULTIMSG_ROUTE::NONE:
      break;
  }
  return receivers;
}

}  // namespace

Bool C4DAtom::MultiMessage(MULTIMSG_ROUTE route, Int32 type, void* data) {
  // Each receiver's answer is ignored, so the result is true even when there are no receivers.
  for (GeListNode* receiver : RouteReceivers(this, route))
    receiver->Message(type, data);
  return true;
}

Bool C4DAtom::GetParameter(const DescID& id, GeData& value, DESCFLAGS_GET flags) {
  auto* node = dynamic_cast<GeListNode*>(this);
  NodeData* nodeData = node ? node->GetNodeData() : nullptr;
  // Without NodeData there is nothing to read, so the call fails. GetEnabling below defaults to
  // enabled instead.
  return nodeData && nodeData->GetDParameter(node, id, value, flags);
}

Bool C4DAtom::SetParameter(const DescID& id, const GeData& value, DESCFLAGS_SET flags) {
  auto* node = dynamic_cast<GeListNode*>(this);
  NodeData* nodeData = node ? node->GetNodeData() : nullptr;
  return nodeData && nodeData->SetDParameter(node, id, value, flags);
}

Bool C4DAtom::GetEnabling(const DescID& id, const GeData& value, DESCFLAGS_ENABLE flags,
                          const BaseContainer* itemdesc) {
  auto* node = dynamic_cast<GeListNode*>(this);
  NodeData* nodeData = node ? node->GetNodeData() : nullptr;
  return nodeData ? nodeData->GetDEnabling(node, id, value, flags, itemdesc) : true;
}

Bool C4DAtom::GetDescription(Description* description, DESCFLAGS_DESC flags) {
  if (!description) return false;
  auto* node = dynamic_cast<GeListNode*>(this);
  NodeData* nodeData = node ? node->GetNodeData() : nullptr;
  // GetDDescription takes the flags by reference, so a plug-in that filled the description sets
  // LOADED there.
  if (nodeData && !nodeData->GetDDescription(node, description, flags)) return false;
  // A plug-in that did not load its description itself gets the registered one.
  if (!HasFlag(flags, DESCFLAGS_DESC::LOADED)) description->LoadDescription(type_);
  return true;
}

C4DAtom* C4DAtom::GetClone(COPYFLAGS flags, AliasTrans* trans) const {
  // Documents and objects clone; any other atom yields nullptr.
  if (const auto* doc = dynamic_cast<const BaseDocument*>(this))
    return hostinternal::CloneDocument(*doc, flags, trans);
  const auto* op = dynamic_cast<const BaseObject*>(this);
  return op ? op->GetClone(flags, trans) : nullptr;
}

Bool C4DAtom::CopyTo(C4DAtom* dest, COPYFLAGS flags, AliasTrans* trans) const {
  const auto* from = dynamic_cast<const BaseObject*>(this);
  auto* to = dynamic_cast<BaseObject*>(dest);
  // Requiring one type means both objects got their NodeData from the same plug-in allocator in
  // BaseObject::Alloc.
  if (!from || !to || from->GetType() != to->GetType()) return false;
  HostNodeAccess::CopyObjectState(from, to);
  NodeData* fromData = from->GetNodeData();
  if (!fromData) return true;
  // The const_cast is needed because NodeData::CopyTo takes a non-const source node.
  return fromData->CopyTo(to->GetNodeData(), const_cast<BaseObject*>(from), to, flags, trans);
}

// ---- GeListNode ----

GeListNode::~GeListNode() = default;

GeListNode* GeListNode::GetDownLast() const {
  // Walks the sibling chain from the first child, and yields nullptr when there are no children.
  GeListNode* last = down_;
  while (last && last->next_)
    last = last->next_;
  return last;
}

void GeListNode::InsertBefore(GeListNode* next) {
  // Does nothing for null, for itself, or when IsInserted() holds, so a node must be removed
  // before it can be moved.
  if (!next || next == this || IsInserted()) return;
  up_ = next->up_;
  head_ = next->head_;
  pred_ = next->pred_;
  next_ = next;
  // Three cases: next had a predecessor, next was up_'s first child, or next was the first node of
  // a head.
  if (pred_) {
    pred_->next_ = this;
  } else if (up_) {
    up_->down_ = this;
  } else if (head_) {
    head_->first = this;
  }
  next->pred_ = this;
}

void GeListNode::InsertAfter(GeListNode* pred) {
  // Takes parent and head from pred. The head's first never changes here, because pred stays in
  // front.
  if (!pred || pred == this || IsInserted()) return;
  up_ = pred->up_;
  head_ = pred->head_;
  pred_ = pred;
  next_ = pred->next_;
  if (next_) next_->pred_ = this;
  pred->next_ = this;
}

void GeListNode::InsertUnder(GeListNode* parent) {
  // Places the node as the first child. head_ is not set, because GetDocument reaches the document
  // through the top ancestor.
  if (!parent || parent == this || IsInserted()) return;
  up_ = parent;
  next_ = parent->down_;
  if (next_) next_->pred_ = this;
  parent->down_ = this;
}

void GeListNode::InsertUnderLast(GeListNode* parent) {
  if (!parent) return;
  // Example: with children A and B, the node goes after B. Repeated calls therefore keep insertion
  // order, which GetClone relies on.
  if (GeListNode* last = parent->GetDownLast()) {
    InsertAfter(last);
  } else {
    InsertUnder(parent);
  }
}

void GeListNode::Remove() {
  // Exactly one link into this node is patched: its predecessor's, its parent's down_, or its
  // head's first.
  if (pred_) {
    pred_->next_ = next_;
  } else if (up_) {
    up_->down_ = next_;
  } else if (head_ && head_->first == this) {
    head_->first = next_;
  }
  if (next_) next_->pred_ = pred_;
  // down_ is kept, so the node's subtree moves with it. The other links are cleared so that a
  // later insert starts from a detached node.
  up_ = next_ = pred_ = nullptr;
  head_ = nullptr;
}

BaseDocument* GeListNode::GetDocument() const {
  // A document is its own document.
  if (auto* self = dynamic_cast<const BaseDocument*>(this)) return const_cast<BaseDocument*>(self);
  const GeListNode* top = this;
  while (top->up_)
    top = top->up_;
  // Only the top node needs head_. BaseDocument::Alloc sets the document pointer of each of the
  // document's heads.
  return top->head_ ? top->head_->document : nullptr;
}

void GeListHead::InsertFirst(GeListNode* node) {
  if (!node) return;
  // An empty head has no node to insert before, so the node's head link and first are set
  // directly.
  if (first) {
    node->InsertBefore(first);
  } else {
    node->head_ = this;
    first = node;
  }
}

void GeListHead::InsertLast(GeListNode* node) {
  if (!node) return;
  // GetLast walks the whole list, so each InsertLast takes time linear in the list's length.
  if (GeListNode* last = GetLast()) {
    node->InsertAfter(last);
  } else {
    InsertFirst(node);
  }
}

GeListNode* GeListHead::GetLast() const {
  GeListNode* last = first;
  while (last && last->GetNext())
    last = last->GetNext();
  return last;
}

void GeListHead::FreeAll() {
  while (GeListNode* node = first) {
    // DestroyNode does not unlink its argument, so each node is removed first. The loop ends once
    // first is null.
    node->Remove();
    HostNodeAccess::DestroyNode(node);
  }
}

// ---- BaseList2D ----

BaseList2D::BaseList2D(Int32 type) : GeListNode(type), serial_(g_nextSerial++) {
  // serial_ is set in the initialiser list, so the node already has its serial when it registers.
  hostinternal::RegisterLinkTarget(this);
}

BaseList2D::~BaseList2D() {
  hostinternal::UnregisterLinkTarget(this);
}

namespace {
// Vector parameters may be addressed per component with a second level 1000 (x), 1001 (y), 1002 (z).
constexpr Int32 kVectorComponentX = 1000;

Int32 VectorComponent(const DescID& id) {
  // Example: a second level of 1001 gives 1 (y). Second levels of 1003 or 999, or a one-level id,
  // give -1.
  if (id.GetDepth() < 2) return -1;
  const Int32 c = id[1].id - kVectorComponentX;
  return c >= 0 && c <= 2 ? c : -1;
}
}  // namespace

Bool BaseList2D::GetParameter(const DescID& id, GeData& value, DESCFLAGS_GET flags) {
  // The plug-in sees the request first. Setting PARAM_GET in the flags it gets by reference tells
  // this method that the plug-in supplied the value, so the container is not read.
  if (nodeData_ && !nodeData_->GetDParameter(this, id, value, flags)) return false;
  if (HasFlag(flags, DESCFLAGS_GET::PARAM_GET)) return true;
  const GeData& stored = data_.GetData(id.GetFirstId());
  const Int32 component = VectorComponent(id);
  // Example: a stored vector (1,2,3) read with second level 1002 gives GeData(3.0). A stored value
  // that is not a vector is returned whole.
  value = component >= 0 && stored.GetType() == DA_VECTOR ? GeData(stored.GetVector()[component]) : stored;
  return true;
}

Bool BaseList2D::SetParameter(const DescID& id, const GeData& value, DESCFLAGS_SET flags) {
  if (nodeData_ && !nodeData_->SetDParameter(this, id, value, flags)) return false;
  // PARAM_SET set by the plug-in means it stored the value itself, so the container is left alone.
  if (!HasFlag(flags, DESCFLAGS_SET::PARAM_SET)) {
    const Int32 component = VectorComponent(id);
    if (component >= 0) {
      Vector v = data_.GetVector(id.GetFirstId());
      // Only one component is replaced, and the other two keep their stored values.
      v[component] = value.GetFloat();
      data_.SetVector(id.GetFirstId(), v);
    } else {
      data_.SetData(id.GetFirstId(), value);
    }
  }
  // The data counter rises even when the plug-in kept the value.
  SetDirty(DIRTYFLAGS::DATA);
  return true;
}

void BaseList2D::SetDirty(DIRTYFLAGS flags) {
  // Each flag bit raises its own counter, so one call can bump several.
  if (HasFlag(flags, DIRTYFLAGS::MATRIX)) ++dirtyMatrix_;
  if (HasFlag(flags, DIRTYFLAGS::DATA)) ++dirtyData_;
  if (HasFlag(flags, DIRTYFLAGS::CACHE)) ++dirtyCache_;
  if (HasFlag(flags, DIRTYFLAGS::CHILDREN)) ++dirtyChildren_;
}

UInt32 BaseList2D::GetDirty(DIRTYFLAGS flags) const {
  // Sums the requested counters. Example: matrix 3 and data 5 with MATRIX|DATA give 8. Unsigned
  // addition wraps past the UInt32 range.
  UInt32 sum = 0;
  if (HasFlag(flags, DIRTYFLAGS::MATRIX)) sum += dirtyMatrix_;
  if (HasFlag(flags, DIRTYFLAGS::DATA)) sum += dirtyData_;
  if (HasFlag(flags, DIRTYFLAGS::CACHE)) sum += dirtyCache_;
  if (HasFlag(flags, DIRTYFLAGS::CHILDREN)) sum += dirtyChildren_;
  return sum;
}

// ---- BaseObject ----

BaseObject* BaseObject::Alloc(Int32 type) {
  const BasePlugin* plugin = FindPlugin(type, PLUGINTYPE::OBJECT);
  // A type that is neither a registered object plug-in nor a host type fails. Host types get no
  // NodeData.
  if (!plugin && !hostinternal::IsHostObjectType(type)) return nullptr;
  BaseObject* op = HostNodeAccess::NewObject(type);
  if (!op) return nullptr;
  // If the plug-in's data cannot be attached, the half-made object is destroyed and nothing is
  // returned.
  if (plugin && !HostNodeAccess::AttachNodeData(op, plugin->allocator)) {
    HostNodeAccess::DestroyNode(op);
    return nullptr;
  }
  return op;
}

void BaseObject::Free(BaseObject*& op) {
  if (!op) return;
  op->Remove();
  HostNodeAccess::DestroyNode(op);
  op = nullptr;
}

void BaseObject::SetMl(const Matrix& m) {
  ml_ = m;
  SetDirty(DIRTYFLAGS::MATRIX);
}

Matrix BaseObject::GetUpMg() const {
  const BaseObject* up = GetUp();
  return up ? up->GetMg() : Matrix();
}

Matrix BaseObject::GetMg() const {
  // The global matrix is the product of every ancestor's local matrix from the root down,
  // recomputed recursively on each call.
  return GetUpMg() * ml_;
}

void BaseObject::SetMg(const Matrix& m) {
  // ~ inverts the parent's global matrix. Example: with an unrotated, unscaled parent at (10,0,0)
  // and m at (15,0,0), the local offset becomes (5,0,0).
  SetMl(~GetUpMg() * m);
}

namespace {
void ObjectDimension(const BaseObject* op, Vector* mp, Vector* rad) {
  // Objects without ObjectData leave mp and rad as constructed.
  if (auto* data = dynamic_cast<ObjectData*>(op->GetNodeData())) {
    data->GetDimension(const_cast<BaseObject*>(op), mp, rad);
  }
}
}  // namespace

Vector BaseObject::GetMp() const {
  Vector mp, rad;
  ObjectDimension(this, &mp, &rad);
  return mp;
}

Vector BaseObject::GetRad() const {
  Vector mp, rad;
  ObjectDimension(this, &mp, &rad);
  return rad;
}

BaseObject* BaseObject::GetClone(COPYFLAGS flags, AliasTrans* trans) const {
  // A fresh object of the same type gets its own NodeData, so CopyTo finds a target of the
  // matching class.
  BaseObject* copy = Alloc(type_);
  if (!copy) return nullptr;
  // On failure the partial copy is freed, and Free also destroys any children already attached.
  if (!C4DAtom::CopyTo(copy, flags, trans)) {
    Free(copy);
    return nullptr;
  }
  if (HasFlag(flags, COPYFLAGS::NO_HIERARCHY)) return copy;
  // Each child is cloned with the same flags, so the whole subtree is copied. If any clone fails,
  // the entire copy is discarded.
  for (const BaseObject* child = GetDown(); child; child = child->GetNext()) {
    BaseObject* childCopy = child->GetClone(flags, trans);
    if (!childCopy) {
      Free(copy);
      return nullptr;
    }
    // InsertUnderLast keeps the children in their source order.
    childCopy->InsertUnderLast(copy);
  }
  return copy;
}

// ---- RenderData ----

RenderData* RenderData::Alloc() {
  RenderData* rd = HostNodeAccess::NewRenderData();
  // Each new render setting starts with render engine id 0.
  if (rd) rd->GetDataInstance()->SetInt32(RDATA_RENDERENGINE, 0);
  return rd;
}

void RenderData::Free(RenderData*& rd) {
  if (!rd) return;
  rd->Remove();
  HostNodeAccess::DestroyNode(rd);
  rd = nullptr;
}

// ---- BaseDocument ----

namespace {
constexpr Int32 kDocumentUnitScale = 2117;
}

BaseDocument* BaseDocument::Alloc() {
  BaseDocument* doc = HostNodeAccess::NewDocument();
  if (!doc) return nullptr;
  // These back pointers let GetDocument resolve the document from any node of these lists.
  doc->objects_.document = doc;
  doc->hooks_.document = doc;
  doc->renderData_.document = doc;
  // One hook per registered scene-hook plug-in. A hook that cannot be created, or whose Init
  // fails, is dropped and the document is still returned.
  for (const BasePlugin* plugin : hostinternal::PluginsOfType(PLUGINTYPE::SCENEHOOK)) {
    BaseSceneHook* hook = HostNodeAccess::NewSceneHook(plugin->id);
    if (!hook) continue;
    if (!HostNodeAccess::AttachNodeData(hook, plugin->allocator)) {
      HostNodeAccess::DestroyNode(hook);
      continue;
    }
    doc->hooks_.InsertLast(hook);
  }
  // If allocation fails, the document has no render setting and GetActiveRenderData returns
  // nullptr.
  if (RenderData* rd = RenderData::Alloc()) {
    rd->SetName("My Render Setting");
    doc->InsertRenderData(rd, nullptr);
    doc->SetActiveRenderData(rd);
  }
  // settings_ is indexed by the DOCUMENTSETTINGS value. The unit scale starts at 1.0 with
  // centimetres.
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
}

void BaseDocument::InsertObject(BaseObject* op, BaseObject* parent, BaseObject* pred) {
  if (!op) return;
  // pred takes precedence over parent. With neither, the object becomes the first top-level
  // object.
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
  // Returns activeRenderData_ only while it is still in this document's list. A setting that was
  // removed yields nullptr.
  for (RenderData* rd = GetFirstRenderData(); rd; rd = rd->GetNext())
    if (rd == activeRenderData_) return rd;
  return nullptr;
}

void BaseDocument::InsertRenderData(RenderData* rd, RenderData* pred) {
  if (!rd) return;
  // With no pred the setting goes to the end, unlike objects, which go to the front.
  if (pred) {
    rd->InsertAfter(pred);
  } else {
    renderData_.InsertLast(rd);
  }
}

BaseContainer* BaseDocument::GetSettingsInstance(DOCUMENTSETTINGS which) {
  const auto index = static_cast<size_t>(which);
  // An index past the end of settings_ gives nullptr.
  return index < std::size(settings_) ? &settings_[index] : nullptr;
}

BaseContainer BaseDocument::GetSettings(DOCUMENTSETTINGS which) const {
  const auto index = static_cast<size_t>(which);
  // Returns a copy. An out-of-range value gives an empty container.
  return index < std::size(settings_) ? settings_[index] : BaseContainer();
}

Bool BaseDocument::StartUndo() {
  if (hostinternal::UndoStartFails()) return false;
  // Groups nest, and only the outermost StartUndo opens a new step. Example: Start, Start,
  // AddUndo, End, End leaves one step holding one entry.
  if (undoDepth_++ == 0) undoSteps_.emplace_back();
  return true;
}

Bool BaseDocument::AddUndo(UNDOTYPE type, void* data) {
  // Fails outside a group or for null data. data is taken to be the GeListNode the entry refers
  // to.
  if (undoDepth_ == 0 || !data || hostinternal::UndoAddFails()) return false;
  undoSteps_.back().push_back({type, static_cast<GeListNode*>(data)});
  return true;
}

Bool BaseDocument::EndUndo() {
  if (undoDepth_ == 0) return false;
  // When the outermost group closes without entries, its empty step is dropped.
  if (--undoDepth_ == 0 && undoSteps_.back().empty()) undoSteps_.pop_back();
  return true;
}

// ---- open documents ----

namespace {
// Open documents in insertion order. g_activeDocument is either null or one of them.
GeListHead g_documents;
BaseDocument* g_activeDocument = nullptr;
}  // namespace

BaseDocument* GetFirstDocument() {
  return static_cast<BaseDocument*>(g_documents.first);
}

BaseDocument* GetActiveDocument() {
  return g_activeDocument;
}

void InsertBaseDocument(BaseDocument* doc) {
  if (!doc) return;
  g_documents.InsertLast(doc);
  // The first document inserted becomes active, and later ones leave that choice unchanged.
  if (!g_activeDocument) g_activeDocument = doc;
}

void SetActiveDocument(BaseDocument* doc) {
  // A document that is not in the open list is ignored.
  for (BaseDocument* open = GetFirstDocument(); open; open = open->GetNext()) {
    if (open == doc) g_activeDocument = doc;
  }
}

void KillDocument(BaseDocument*& doc) {
  if (!doc) return;
  // The active document passes to the next one, or else to the previous one. Closing the only
  // document leaves none active.
  if (doc == g_activeDocument) g_activeDocument = doc->GetNext() ? doc->GetNext() : doc->GetPred();
  BaseDocument::Free(doc);
}

namespace hostctl {

void CloseAllDocuments() {
  while (BaseDocument* doc = GetFirstDocument())
    KillDocument(doc);
  g_activeDocument = nullptr;
}

}  // namespace hostctl

// ---- AtomArray ----

AtomArray* AtomArray::Alloc() {
  return NewObjClear<AtomArray>();
}

void AtomArray::Free(AtomArray*& arr) {
  DeleteObj(arr);
}
