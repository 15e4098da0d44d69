// The document's views: each looks through the scene camera it is set to, else through its own
// editor camera, onto a frame of pixels. A BaseView projects between the world and the frame; a
// BaseDraw also draws (pens, lines, circles, handles, point size, transparency) into the view's
// offscreen image. BaseDrawHelp tells an object's drawing what is being drawn.
#pragma once

#include <memory>

#include "c4d_nodes.h"

enum : Int32 { Dbasedraw = 110305 };

// Draw passes, in the order the host runs them for every object.
enum class DRAWPASS : Int32 { OBJECT = 0, BOX = 1, HANDLES = 2, HIGHLIGHTS = 3, XRAY = 4 };
enum class DRAWRESULT : Int32 { FAILURE = 0, OK = 1, SKIP = 2 };
enum class DRAWFLAGS : Int32 { NONE = 0, INMOVE = 0x20000 };
HOST_ENUM_FLAGS(DRAWFLAGS)
// Sizes of handle markers: 1, 3, 5 and 7 pixels square.
enum class DRAWHANDLE : Int32 { MINI = 0, SMALL = 1, MIDDLE = 2, BIG = 3 };

// The camera parameters the projection reads (camera objects: Ocamera).
enum : Int32 {
  CAMERA_FOCUS = 500,           // focal length in millimetres (36 when unset)
  CAMERAOBJECT_APERTURE = 1006  // sensor width in millimetres (36 when unset)
};

class BaseView : public BaseList2D {
 public:
  // The view's pixel frame, bounds included; screen coordinates name pixel centres.
  void GetFrame(Int32* cl, Int32* ct, Int32* cr, Int32* cb) const;
  // The camera's global matrix: where the view looks from (axes right, up and viewing direction).
  Matrix GetMg() const;
  // The camera the view looks through: the scene camera when one is set and still in the view's
  // document, else the editor camera.
  BaseObject* GetViewCamera() const;

  // World to screen: x and y in pixels (y downwards), z the depth in front of the camera.
  Vector WS(const Vector& p) const;
  // Screen (x, y in pixels, z the depth in front of the camera) to world.
  Vector SW(const Vector& p) const;
  // Camera space to clip space, row by row: the frame's edges at -1 and 1, the depth range from the
  // near clip (-1) to the far clip (1).
  Matrix4d GetProjection() const;
  Float GetNearClip() const { return nearClip_; }
  Float GetFarClip() const { return farClip_; }

 protected:
  explicit BaseView(Int32 type) : BaseList2D(type) {}
  ~BaseView() override = default;
  friend struct HostNodeAccess;
  friend struct DocumentViews;
  friend struct HostViewAccess;
  BaseObject* LinkedSceneCamera(const BaseDocument* doc) const;

  BaseDocument* doc_ = nullptr;
  BaseObject* editorCamera_ = nullptr;  // owned by the view
  GeData sceneCamera_;                  // a link
  Int32 frame_[4] = {0, 0, 799, 599};
  Float nearClip_ = 1.0;
  Float farClip_ = 100000.0;
};

class BaseDraw : public BaseView {
 public:
  // ---- cameras ----
  // The scene camera the view is set to, while it lies in doc; nullptr for the editor camera.
  BaseObject* GetSceneCamera(const BaseDocument* doc) const;
  void SetSceneCamera(BaseObject* op, Bool animate = false);
  BaseObject* GetEditorCamera() const { return editorCamera_; }

  // ---- drawing ----
  // The point size of points that the program does not size itself.
  void SetPointSize(Float size);
  void SetPen(const Vector& colour, Int32 flags = 0);
  // 0 opaque; t or -t make what follows 1 - |t| / 255 opaque.
  void SetTransparency(Int32 transparency);
  Int32 GetTransparency() const { return transparency_; }
  // Lines, circles and handles that follow are given in the space of this matrix.
  void SetMatrix_Matrix(BaseObject* op, const Matrix& mg);
  // ... in screen pixels (x, y; z ignored).
  void SetMatrix_Screen();
  // The current drawing matrix (world space when drawing in screen space).
  const Matrix& GetDrawMatrix() const { return drawMatrix_; }
  Bool IsScreenSpace() const { return screenSpace_; }

  void DrawLine(const Vector& a, const Vector& b, Int32 flags);
  // A circle of radius rad pixels around a screen position.
  void DrawCircle2D(Int32 mx, Int32 my, Float rad);
  // A circle of the current space: centre m.off, radii along m.v1 and m.v2.
  void DrawCircle(const Matrix& m);
  // A square marker of the handle size at p, on top of everything.
  void DrawHandle(const Vector& p, DRAWHANDLE type, Int32 flags);

  struct ViewGl;  // the host's images of the view and what was drawn into them

 protected:
  BaseDraw();
  ~BaseDraw() override;
  friend struct HostNodeAccess;
  friend struct HostViewAccess;

  Vector pen_{1, 1, 1};
  Int32 transparency_ = 0;
  Float pointSize_ = 1.0;
  Matrix drawMatrix_;
  Bool screenSpace_ = false;
  std::unique_ptr<ViewGl> gl_;
};

// What the host tells an object's drawing: the document, the object's global matrix and the flags.
class BaseDrawHelp {
 public:
  BaseDrawHelp(BaseDraw* view, BaseDocument* doc, BaseObject* op, DRAWFLAGS flags)
      : view_(view), doc_(doc), op_(op), flags_(flags) {}
  BaseDocument* GetDocument() const { return doc_; }
  BaseDraw* GetBaseDraw() const { return view_; }
  Matrix GetMg() const { return op_ ? op_->GetMg() : Matrix(); }
  DRAWFLAGS GetDrawFlags() const { return flags_; }

 private:
  BaseDraw* view_;
  BaseDocument* doc_;
  BaseObject* op_;
  DRAWFLAGS flags_;
};

// Colours of the host's view elements (GetViewColor); unknown ids answer grey.
Vector GetViewColor(Int32 colourId);

// ---- picking ----

enum class VIEWPORT_PICK_FLAGS : Int32 {
  NONE = 0,
  ALLOW_OGL = 1,
  DONT_STOP_THREADS = 2,
  OGL_ONLY_TOPMOST = 8,
  OGL_ONLY_VISIBLE = 16,
};
HOST_ENUM_FLAGS(VIEWPORT_PICK_FLAGS)

// Objects under a picked position with the depth (0 near to 1 far) at which each was hit.
class C4DObjectList {
 public:
  static C4DObjectList* Alloc();
  static void Free(C4DObjectList*& list);

  Int32 GetCount() const { return static_cast<Int32>(entries_.GetCount()); }
  BaseObject* GetObject(Int32 index) const;
  // Depth of the entry; -1 for an index out of range.
  Float GetZ(Int32 index) const;
  void Flush() { entries_.Flush(); }
  Bool Append(BaseObject* op, Float z);

 private:
  struct Entry {
    BaseObject* object = nullptr;
    Float z = 0.0;
  };
  maxon::BaseArray<Entry> entries_;
};

class LassoSelection;

class ViewportSelect {
 public:
  // Redraws the document's objects for a pick around pixel (x, y) within radius pixels and lists
  // the objects found there, nearest first (only the nearest with OGL_ONLY_TOPMOST). projection
  // receives the view's projection (camera space to clip space). False when nothing could be
  // drawn (no list, no GL view) or the flags do not allow GL picking.
  static Bool PickObject(BaseDraw* view, BaseDocument* doc, Int32 x, Int32 y, Int32 radius,
                         VIEWPORT_PICK_FLAGS flags, LassoSelection* lasso, C4DObjectList* list,
                         Matrix4d* projection = nullptr);
};
