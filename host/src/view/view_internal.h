// The views' internals shared by the host's view sources: the images a view draws into and the
// access to a view's fields.
#pragma once

#include <vector>

#include "c4d.h"
#include "gl/render_target.h"
#include "host/hostview.h"

namespace hostviewinternal {

// Handles or lines of one pen, transparency, size and drawing space, drawn one after the other: they
// wait here and reach GL in one call, so that thousands of handles cost one draw. Anything else that
// draws into the view draws them first (BindViewTarget), so the order of the pixels stays the same.
struct DrawBatch {
  unsigned mode = 0;  // GL_POINTS or GL_LINES; 0 while empty
  Vector colour;
  Int32 transparency = 0;
  bool screenSpace = false;
  float pointSize = 1.0f;
  Matrix drawMatrix;
  const hostgl::RenderTarget* target = nullptr;
  std::vector<float> transform;  // from the drawing space to clip space, as GL wants it
  std::vector<float> vertices;   // three a vertex
};

}  // namespace hostviewinternal

struct BaseDraw::ViewGl {
  hostgl::RenderTarget image;  // what the view shows
  hostgl::RenderTarget pick;   // where picks draw
  // Where an unseen draw goes when the view holds no picture of its size to keep: one pixel, since
  // nothing is rasterised into it.
  hostgl::RenderTarget unseenPixel;
  const hostgl::RenderTarget* current = nullptr;
  bool picking = false;  // drawing calls draw nothing while a pick draws
  bool unseen = false;   // the draw under way keeps no pixels: nobody looks at its picture
  std::vector<hostview::DrawnPrimitive> primitives;
  hostviewinternal::DrawBatch batch;
};

struct HostViewAccess {
  static BaseDraw::ViewGl& Gl(const BaseDraw* view) { return *view->gl_; }
  static Float& NearClip(BaseView* view) { return view->nearClip_; }
  static Float& FarClip(BaseView* view) { return view->farClip_; }
  static Float PointSize(const BaseDraw* view) { return view->pointSize_; }
  // Puts pen, transparency and drawing matrix back to the host's start for an object's draw.
  static void ResetDrawState(BaseDraw* view, const Matrix& objectMatrix);
};

namespace hostviewinternal {

// The size of the view's image: the frame with its bounds.
Int32 ImageWidth(const BaseView* view);
Int32 ImageHeight(const BaseView* view);
// The focal length divided by half the sensor width (the projection's horizontal scale).
Float HorizontalScale(const BaseObject* camera);
// Projection (camera to clip) times the inverse camera matrix times m, as GL wants it.
std::vector<float> ClipTransform(const BaseView* view, const Matrix& m);
// Maps screen pixels to clip space (x right, y down, integer positions at pixel centres).
std::vector<float> ScreenTransform(const BaseView* view);
// Binds the view's current image for drawing (makes the context current) after drawing the waiting
// batch of handles or lines; false without an image.
bool BindViewTarget(const BaseDraw* view);
// Draws the view's waiting batch of handles or lines into the image it was meant for.
void FlushDrawBatch(const BaseDraw* view);

// Called before each object's draw calls (with its number in the draw) while objects are drawn.
using ObjectHook = void (*)(Int32 objectNumber, void* userData);
// Draws the document's visible objects into the view's current image, pass by pass; every object
// gets the host's start state and its global matrix as the drawing matrix. Answers the objects in
// the order of their numbers.
std::vector<BaseObject*> DrawObjects(BaseDraw* view, BaseDocument* doc, DRAWFLAGS flags, ObjectHook hook,
                                     void* userData);
// Draws what the host shows of generated geometry: splines in generators' caches, the particles of
// emitters and of the particle system.
void DrawGeneratedGeometry(BaseDraw* view, BaseDocument* doc);
// Clears the bound image to the background, depth 1 and stencil 0, with the host's start state.
void ClearImage();

}  // namespace hostviewinternal
