// The node tree: insertion, removal and the top-level lists.
#include <atomic>

#include "host/hostctl.h"
#include "host_internal.h"

namespace {

// Raised by each insertion and removal. CollectObjects compares it with the count it walked at to
// decide whether a kept list is still current.
std::atomic<UInt64> g_treeChanges{0};

// Counts a change once it is made, so that a walk that raced with it is never taken for the new tree.
struct TreeChange {
  TreeChange() = default;
  TreeChange(const TreeChange&) = delete;
  TreeChange& operator=(const TreeChange&) = delete;
  ~TreeChange() { hostinternal::NoteTreeChange(); }
};

}  // namespace

namespace hostinternal {

void NoteTreeChange() {
  g_treeChanges.fetch_add(1, std::memory_order_acq_rel);
}

UInt64 TreeChanges() {
  return g_treeChanges.load(std::memory_order_acquire);
}

}  // namespace hostinternal

GeListNode::~GeListNode() = default;

GeListNode** GeListNode::ListTail() {
  // A child's list ends at its parent's downLast_, and a top-level node's list ends at its head's
  // last. A node with neither has no tail.
  if (up_) return &up_->downLast_;
  return head_ ? &head_->last : nullptr;
}

void GeListNode::InsertBefore(GeListNode* next) {
  // A node already in a list, or a null or own anchor, is ignored; a node must be removed before
  // it is moved.
  if (!next || next == this || IsInserted()) return;
  const TreeChange change;
  up_ = next->up_;
  head_ = next->head_;
  pred_ = next->pred_;
  next_ = next;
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
  if (!pred || pred == this || IsInserted()) return;
  const TreeChange change;
  up_ = pred->up_;
  head_ = pred->head_;
  pred_ = pred;
  next_ = pred->next_;
  // When pred was the last node, the parent's or head's tail moves to this node.
  if (next_) {
    next_->pred_ = this;
  } else if (GeListNode** tail = ListTail()) {
    *tail = this;
  }
  pred->next_ = this;
}

void GeListNode::InsertUnder(GeListNode* parent) {
  if (!parent || parent == this || IsInserted()) return;
  const TreeChange change;
  up_ = parent;
  next_ = parent->down_;
  if (next_) {
    next_->pred_ = this;
  } else {
    parent->downLast_ = this;
  }
  parent->down_ = this;
}

// Appends as the last child: after the current last child, or as the first child when there is
// none.
void GeListNode::InsertUnderLast(GeListNode* parent) {
  if (!parent) return;
  if (GeListNode* last = parent->GetDownLast()) {
    InsertAfter(last);
  } else {
    InsertUnder(parent);
  }
}

void GeListNode::Remove() {
  const TreeChange change;
  if (pred_) {
    pred_->next_ = next_;
  } else if (up_) {
    up_->down_ = next_;
  } else if (head_ && head_->first == this) {
    head_->first = next_;
  }
  if (next_) {
    next_->pred_ = pred_;
  } else if (GeListNode** tail = ListTail(); tail && *tail == this) {
    *tail = pred_;
  }
  up_ = next_ = pred_ = nullptr;
  head_ = nullptr;
}

BaseDocument* GeListNode::GetDocument() const {
  // Any other node climbs to its topmost parent and takes the document of that node's list head,
  // or nullptr when there is no head.
  if (auto* self = dynamic_cast<const BaseDocument*>(this)) return const_cast<BaseDocument*>(self);
  const GeListNode* top = this;
  while (top->up_)
    top = top->up_;
  return top->head_ ? top->head_->document : nullptr;
}

void GeListHead::InsertFirst(GeListNode* node) {
  if (!node) return;
  if (first) {
    node->InsertBefore(first);
  } else {
    const TreeChange change;
    // Only an empty list is linked here; a non-empty one goes through InsertBefore, which counts
    // the change itself.
    node->head_ = this;
    first = last = node;
  }
}

void GeListHead::InsertLast(GeListNode* node) {
  if (!node) return;
  if (last) {
    node->InsertAfter(last);
  } else {
    InsertFirst(node);
  }
}

void GeListHead::FreeAll() {
  while (GeListNode* node = first) {
    node->Remove();
    HostNodeAccess::DestroyNode(node);
  }
}

namespace hostctl {

GeListNode* NextInPreOrder(const GeListNode* node, const GeListNode* root) {
  // Children come first. After that the walk climbs until a node has a next sibling, stopping at
  // root, so root's own siblings are never visited.
  if (GeListNode* down = node->GetDown()) return down;
  for (; node && node != root; node = node->GetUp()) {
    if (GeListNode* next = node->GetNext()) return next;
  }
  return nullptr;
}

}  // namespace hostctl
