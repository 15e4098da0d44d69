// The views of a document and the life of a view.
#include "gl/gl_context.h"
#include "host_internal.h"
#include "view/view_internal.h"

// Returns null when the node cannot be made, and also when the editor camera cannot be made, after
// destroying the half-built node. A view made without a document gets its camera placed but is not
// listed in any document's views.
BaseDraw* HostViewAccess::NewView(BaseDocument* doc) {
  BaseDraw* view = HostNodeAccess::NewNode<BaseDraw>();
  if (!view) return nullptr;
  view->gl_ = std::make_unique<BaseDraw::ViewGl>();
  view->editorCamera_ = HostNodeAccess::NewObject(Ocamera);
  if (!view->editorCamera_) {
    HostNodeAccess::DestroyNode(view);
    return nullptr;
  }
  hostview::LookAt(view, Vector(0, 0, -500), Vector(0, 0, 0));
  if (doc) HostNodeAccess::Views(doc).InsertLast(view);
  return view;
}

// Expects a view made by NewView, which sets gl_ before it can return the view.
BaseDraw::ViewGl& HostViewAccess::Gl(const BaseDraw* view) {
  return *view->gl_;
}

// Gives each object's draw a fresh start: a white opaque pen, the object's matrix, and drawing
// space rather than screen space.
void HostViewAccess::ResetDrawState(BaseDraw* view, const Matrix& objectMatrix) {
  view->pen_ = Vector(1, 1, 1);
  view->transparency_ = 0;
  view->drawMatrix_ = objectMatrix;
  view->screenSpace_ = false;
}

// The context is made current before gl_ is released, so the image's and pick target's GL objects
// are freed in the context that owns them; this is skipped when neither holds one.
BaseDraw::~BaseDraw() {
  // The images hold GL objects of the host's context.
  if (gl_ && (gl_->image.IsValid() || gl_->pick.IsValid())) hostgl::MakeContextCurrent();
  gl_.reset();
  HostNodeAccess::DestroyNode(editorCamera_);
}

// An empty list gets its first view here, even through a const document, so a successful call
// never counts 0. Counting walks the whole list each time.
Int32 BaseDocument::GetBaseDrawCount() const {
  if (!views_.first) HostViewAccess::NewView(const_cast<BaseDocument*>(this));
  Int32 count = 0;
  for (const GeListNode* view = views_.first; view; view = view->GetNext())
    ++count;
  return count;
}

// The range check goes through GetBaseDrawCount, which also creates the first view when none
// exists.
BaseDraw* BaseDocument::GetBaseDraw(Int32 index) const {
  if (index < 0 || index >= GetBaseDrawCount()) return nullptr;
  GeListNode* view = views_.first;
  for (Int32 i = 0; i < index; ++i)
    view = view->GetNext();
  return static_cast<BaseDraw*>(view);
}

// Falls back to the first view when activeView_ names no view.
BaseDraw* BaseDocument::GetActiveBaseDraw() const {
  BaseDraw* active = GetBaseDraw(activeView_);
  return active ? active : GetBaseDraw(0);
}

BaseDraw* BaseDocument::GetRenderBaseDraw() const {
  return GetActiveBaseDraw();
}

// An out-of-range index is ignored, so the active view stays as it was.
void BaseDocument::SetActiveBaseDraw(Int32 index) {
  if (index >= 0 && index < GetBaseDrawCount()) activeView_ = index;
}

namespace hostview {

// A new document's default view is created first, so the first added view ends up at index 1.
BaseDraw* AddView(BaseDocument* doc) {
  if (!doc) return nullptr;
  doc->GetBaseDrawCount();  // the first view exists before any added one
  return HostViewAccess::NewView(doc);
}

// Sizes below 1 are raised to 1; for example, 0 by 480 becomes 1 by 480.
void SetViewSize(BaseDraw* view, Int32 width, Int32 height) {
  if (!view) return;
  HostViewAccess::Width(view) = width < 1 ? 1 : width;
  HostViewAccess::Height(view) = height < 1 ? 1 : height;
}

}  // namespace hostview
