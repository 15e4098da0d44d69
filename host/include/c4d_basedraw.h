// The document's views: each looks through the scene camera it is set to, else through its own
// editor camera, onto a frame of pixels. Nothing is drawn yet.
#pragma once

#include "c4d_nodes.h"

enum : Int32 { Dbasedraw = 110305 };

class BaseView : public BaseList2D {
 public:
  // The view's pixel frame, bounds included.
  void GetFrame(Int32* cl, Int32* ct, Int32* cr, Int32* cb) const;
  // The camera's global matrix: where the view looks from.
  Matrix GetMg() const;
  // The camera the view looks through: the scene camera when one is set and still in the view's
  // document, else the editor camera.
  BaseObject* GetViewCamera() const;

 protected:
  explicit BaseView(Int32 type) : BaseList2D(type) {}
  ~BaseView() override = default;
  friend struct HostNodeAccess;
  friend struct DocumentViews;
  BaseObject* LinkedSceneCamera(const BaseDocument* doc) const;

  BaseDocument* doc_ = nullptr;
  BaseObject* editorCamera_ = nullptr;  // owned by the view
  GeData sceneCamera_;                  // a link
  Int32 frame_[4] = {0, 0, 799, 599};
};

class BaseDraw : public BaseView {
 public:
  // The scene camera the view is set to, while it lies in doc; nullptr for the editor camera.
  BaseObject* GetSceneCamera(const BaseDocument* doc) const;
  void SetSceneCamera(BaseObject* op, Bool animate = false);
  BaseObject* GetEditorCamera() const { return editorCamera_; }

 protected:
  BaseDraw() : BaseView(Dbasedraw) {}
  ~BaseDraw() override = default;
  friend struct HostNodeAccess;
};
