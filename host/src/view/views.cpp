// The document's views and their cameras. A document has one view, made on first use; it is the
// active view and the one that renders.
#include "host/hostctl.h"
#include "host_internal.h"

namespace {

// Where the editor camera of a new view stands: back from the origin, looking along +z.
constexpr Vector kEditorCameraPosition{0.0, 0.0, -1000.0};

}  // namespace

struct DocumentViews {
  DocumentViews() = default;
  DocumentViews(const DocumentViews&) = delete;
  DocumentViews& operator=(const DocumentViews&) = delete;
  ~DocumentViews() {
    if (view) {
      BaseObject::Free(view->editorCamera_);
      HostNodeAccess::DestroyNode(view);
    }
  }

  // A view of the document with its editor camera; false without memory.
  Bool Make(BaseDocument* doc) {
    BaseDraw* const made = HostNodeAccess::NewBaseDraw();
    if (!made) return false;
    made->doc_ = doc;
    made->editorCamera_ = HostNodeAccess::NewObject(Ocamera);
    if (!made->editorCamera_) {
      HostNodeAccess::DestroyNode(made);
      return false;
    }
    made->editorCamera_->SetName("Editor Camera");
    made->editorCamera_->SetMl(MatrixMove(kEditorCameraPosition));
    view = made;
    return true;
  }

  BaseDraw* view = nullptr;
};

void DocumentViewsDeleter::operator()(DocumentViews* views) const {
  DeleteObj(views);
}

BaseDraw* BaseDocument::GetActiveBaseDraw() {
  if (!views_) {
    std::unique_ptr<DocumentViews, DocumentViewsDeleter> made(NewObjClear<DocumentViews>());
    if (!made || !made->Make(this)) return nullptr;
    views_ = std::move(made);
  }
  return views_->view;
}

BaseDraw* BaseDocument::GetRenderBaseDraw() {
  return GetActiveBaseDraw();
}

Int32 BaseDocument::GetBaseDrawCount() {
  return GetActiveBaseDraw() ? 1 : 0;
}

BaseDraw* BaseDocument::GetBaseDraw(Int32 index) {
  return index == 0 ? GetActiveBaseDraw() : nullptr;
}

void BaseView::GetFrame(Int32* cl, Int32* ct, Int32* cr, Int32* cb) const {
  if (cl) *cl = frame_[0];
  if (ct) *ct = frame_[1];
  if (cr) *cr = frame_[2];
  if (cb) *cb = frame_[3];
}

BaseObject* BaseView::LinkedSceneCamera(const BaseDocument* doc) const {
  BaseList2D* const linked = doc ? sceneCamera_.GetLink(doc) : nullptr;
  return linked && linked->GetType() == Ocamera ? static_cast<BaseObject*>(linked) : nullptr;
}

BaseObject* BaseView::GetViewCamera() const {
  BaseObject* const scene = LinkedSceneCamera(doc_);
  return scene ? scene : editorCamera_;
}

Matrix BaseView::GetMg() const {
  const BaseObject* const camera = GetViewCamera();
  return camera ? camera->GetMg() : Matrix();
}

BaseObject* BaseDraw::GetSceneCamera(const BaseDocument* doc) const {
  return LinkedSceneCamera(doc);
}

void BaseDraw::SetSceneCamera(BaseObject* op, Bool /*animate*/) {
  if (op && op->GetType() == Ocamera) {
    sceneCamera_.SetLink(op);
  } else {
    sceneCamera_.SetNil();
  }
}

namespace hostctl {

void SetViewFrame(BaseView* view, Int32 left, Int32 top, Int32 right, Int32 bottom) {
  if (!view) return;
  HostNodeAccess::SetFrame(*view, left, top, right, bottom);
}

}  // namespace hostctl
