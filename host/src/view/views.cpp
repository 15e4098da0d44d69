// The document's views and their cameras. A document has one view, made on first use, and the host
// can add more; the active one is also the one that renders.
#include <vector>

#include "gl/gl_context.h"
#include "host/hostctl.h"
#include "host_internal.h"
#include "view/view_internal.h"

namespace {

// Where the editor camera of a new view stands: back from the origin, looking along +z.
constexpr Vector kEditorCameraPosition{0.0, 0.0, -1000.0};

}  // namespace

// Owns a document's views, each with its editor camera, and the index of the active one. Copying
// is deleted because the destructor frees what the stored pointers hold.
struct DocumentViews {
  DocumentViews() = default;
  DocumentViews(const DocumentViews&) = delete;
  DocumentViews& operator=(const DocumentViews&) = delete;
  // Frees each view's editor camera before destroying the view node that links to it.
  ~DocumentViews() {
    for (BaseDraw* view : views) {
      BaseObject::Free(view->editorCamera_);
      HostNodeAccess::DestroyNode(view);
    }
  }

  // A further view of the document with its editor camera; nullptr without memory.
  BaseDraw* Make(BaseDocument* doc) {
    // Builds the view first, then its editor camera. If the camera cannot be made, the view is
    // destroyed again, so no view without a camera ever enters the list.
    BaseDraw* const made = HostNodeAccess::NewBaseDraw();
    if (!made) return nullptr;
    made->doc_ = doc;
    made->editorCamera_ = HostNodeAccess::NewObject(Ocamera);
    if (!made->editorCamera_) {
      HostNodeAccess::DestroyNode(made);
      return nullptr;
    }
    made->editorCamera_->SetName("Editor Camera");
    // The camera's local matrix places it at (0, 0, -1000) with no rotation.
    made->editorCamera_->SetMl(MatrixMove(kEditorCameraPosition));
    // Views are appended, so the first one made stays at index 0, where the active index starts.
    views.push_back(made);
    return made;
  }

  std::vector<BaseDraw*> views;
  size_t active = 0;
};

// Lets the document's unique_ptr free the views with DeleteObj, pairing with the NewObjClear in
// ViewsOf.
void DocumentViewsDeleter::operator()(DocumentViews* views) const {
  DeleteObj(views);
}

namespace {

// The document's views with at least the first one; nullptr without memory.
DocumentViews* ViewsOf(BaseDocument* doc, std::unique_ptr<DocumentViews, DocumentViewsDeleter>& views) {
  // The list is made lazily, together with its first view. If either allocation fails, the
  // document stays without views and the next call tries again.
  if (!views) {
    std::unique_ptr<DocumentViews, DocumentViewsDeleter> made(NewObjClear<DocumentViews>());
    if (!made || !made->Make(doc)) return nullptr;
    views = std::move(made);
  }
  return views.get();
}

}  // namespace

namespace hostinternal {

// Copies the source's active view onto the clone's active view: editor camera data and global
// matrix, frame, clip range and scene camera. A source that never made views leaves the clone
// untouched and answers true. Asking the clone for its active view makes its views if it has none.
Bool CopyActiveView(const BaseDocument& source, BaseDocument& clone) {
  auto& from = const_cast<BaseDocument&>(source);
  const DocumentViews* const views = HostNodeAccess::Views(&from);
  if (!views) return true;
  const BaseDraw* const view = views->views[views->active];
  BaseDraw* const target = clone.GetActiveBaseDraw();
  if (!target) return false;
  BaseObject* const camera = target->GetEditorCamera();
  camera->SetData(view->GetEditorCamera()->GetData());
  camera->SetMg(view->GetEditorCamera()->GetMg());
  Int32 left = 0, top = 0, right = 0, bottom = 0;
  view->GetFrame(&left, &top, &right, &bottom);
  hostctl::SetViewFrame(target, left, top, right, bottom);
  hostview::SetClipRange(target, view->GetNearClip(), view->GetFarClip());
  target->SetSceneCamera(nullptr);
  // The scene camera is matched by position: both documents are collected in the same order, and
  // the clone object at the source camera's index is linked. Without a match the clone keeps no
  // scene camera.
  if (const BaseObject* const scene = view->GetSceneCamera(&source)) {
    const std::vector<BaseObject*> sourceObjects = CollectObjects(&from);
    const std::vector<BaseObject*> cloneObjects = CollectObjects(&clone);
    for (size_t i = 0; i < sourceObjects.size() && i < cloneObjects.size(); ++i)
      if (sourceObjects[i] == scene) target->SetSceneCamera(cloneObjects[i]);
  }
  return true;
}

}  // namespace hostinternal

// Every accessor goes through ViewsOf, so asking for a view creates the first one; the answer is
// null only when memory fails.
BaseDraw* BaseDocument::GetActiveBaseDraw() {
  DocumentViews* const views = ViewsOf(this, views_);
  return views ? views->views[views->active] : nullptr;
}

BaseDraw* BaseDocument::GetRenderBaseDraw() {
  return GetActiveBaseDraw();
}

Int32 BaseDocument::GetBaseDrawCount() {
  DocumentViews* const views = ViewsOf(this, views_);
  return views ? static_cast<Int32>(views->views.size()) : 0;
}

BaseDraw* BaseDocument::GetBaseDraw(Int32 index) {
  DocumentViews* const views = ViewsOf(this, views_);
  if (!views || index < 0 || static_cast<size_t>(index) >= views->views.size()) return nullptr;
  return views->views[static_cast<size_t>(index)];
}

// An index outside the list is ignored and the active view stays as it was.
void BaseDocument::SetActiveBaseDraw(Int32 index) {
  DocumentViews* const views = ViewsOf(this, views_);
  if (views && index >= 0 && static_cast<size_t>(index) < views->views.size())
    views->active = static_cast<size_t>(index);
}

void BaseView::GetFrame(Int32* cl, Int32* ct, Int32* cr, Int32* cb) const {
  if (cl) *cl = frame_[0];
  if (ct) *ct = frame_[1];
  if (cr) *cr = frame_[2];
  if (cb) *cb = frame_[3];
}

// The link counts only while it resolves in doc to a camera object; anything else reads as no
// scene camera.
BaseObject* BaseView::LinkedSceneCamera(const BaseDocument* doc) const {
  BaseList2D* const linked = doc ? sceneCamera_.GetLink(doc) : nullptr;
  return linked && linked->GetType() == Ocamera ? static_cast<BaseObject*>(linked) : nullptr;
}

// A linked scene camera wins over the view's editor camera.
BaseObject* BaseView::GetViewCamera() const {
  BaseObject* const scene = LinkedSceneCamera(doc_);
  return scene ? scene : editorCamera_;
}

// Answers the identity matrix when the view has no camera at all.
Matrix BaseView::GetMg() const {
  const BaseObject* const camera = GetViewCamera();
  return camera ? camera->GetMg() : Matrix();
}

BaseDraw::BaseDraw() : BaseView(Dbasedraw), gl_(std::make_unique<ViewGl>()) {}

// Makes the host's context current before the members are destroyed, since the images free GL
// objects of that context. This is skipped when no image holds any.
BaseDraw::~BaseDraw() {
  // The images hold GL objects of the host's context.
  if (gl_->image.IsValid() || gl_->pick.IsValid() || gl_->unseenPixel.IsValid()) hostgl::MakeContextCurrent();
}

BaseObject* BaseDraw::GetSceneCamera(const BaseDocument* doc) const {
  return LinkedSceneCamera(doc);
}

// Anything that is not a camera, null included, clears the link; the animate flag is ignored.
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

namespace hostview {

BaseDraw* AddView(BaseDocument* doc) {
  // Asking for the active view first makes sure the view list exists, so Views(doc) below is not
  // null.
  if (!doc || !doc->GetActiveBaseDraw()) return nullptr;
  return HostNodeAccess::Views(doc)->Make(doc);
}

void SetViewSize(BaseDraw* view, Int32 width, Int32 height) {
  // Sizes below 1 count as 1. The frame holds inclusive pixel bounds, so a 640 by 480 view gets
  // the frame 0, 0, 639, 479.
  hostctl::SetViewFrame(view, 0, 0, (width < 1 ? 1 : width) - 1, (height < 1 ? 1 : height) - 1);
}

}  // namespace hostview
