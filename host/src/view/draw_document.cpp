// The host's redraw of a view: clear the image, then let every visible object draw, pass by pass.
#include "gl/gl_api.h"
#include "gl/gl_context.h"
#include "host_internal.h"
#include "view/view_internal.h"

namespace {

constexpr DRAWPASS kPasses[] = {DRAWPASS::OBJECT, DRAWPASS::HANDLES};

// An object is drawn unless it or (while it inherits its visibility) a parent is switched off.
bool IsVisibleInEditor(const BaseObject* op) {
  for (; op; op = op->GetUp()) {
    if (op->GetEditorMode() == MODE_OFF) return false;
    if (op->GetEditorMode() == MODE_ON) return true;
  }
  return true;
}

}  // namespace

namespace hostviewinternal {

bool BindViewTarget(const BaseDraw* view) {
  if (!view || !hostgl::MakeContextCurrent()) return false;
  FlushDrawBatch(view);
  const BaseDraw::ViewGl& gl = HostViewAccess::Gl(view);
  if (!gl.current || !gl.current->IsValid()) return false;
  gl.current->Bind();
  glEnable(GL_FRAMEBUFFER_SRGB);
  // The GL still runs every draw call of an unseen draw but rasterises nothing.
  if (gl.unseen)
    glEnable(GL_RASTERIZER_DISCARD);
  else
    glDisable(GL_RASTERIZER_DISCARD);
  return true;
}

void ClearImage() {
  glDisable(GL_BLEND);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_PROGRAM_POINT_SIZE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glClearColor(static_cast<float>(hostview::kBackground.x), static_cast<float>(hostview::kBackground.y),
               static_cast<float>(hostview::kBackground.z), 1.0f);
  glClearDepth(1.0);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

std::vector<BaseObject*> DrawObjects(BaseDraw* view, BaseDocument* doc, DRAWFLAGS flags, ObjectHook hook,
                                     void* userData) {
  std::vector<BaseObject*> drawn;
  for (BaseObject* op : hostinternal::CollectObjects(doc)) {
    if (IsVisibleInEditor(op) && dynamic_cast<ObjectData*>(op->GetNodeData())) drawn.push_back(op);
  }
  for (const DRAWPASS pass : kPasses) {
    for (size_t i = 0; i < drawn.size(); ++i) {
      BaseObject* op = drawn[i];
      if (hook) hook(static_cast<Int32>(i), userData);
      HostViewAccess::ResetDrawState(view, op->GetMg());
      BaseDrawHelp help(view, doc, op, flags);
      static_cast<ObjectData*>(op->GetNodeData())->Draw(op, pass, view, &help);
    }
  }
  return drawn;
}

}  // namespace hostviewinternal

namespace {

// The image a draw goes into. A picture someone looks at needs an image of the view's size; an unseen
// draw keeps the last picture when the view holds one of that size, and otherwise takes one pixel
// instead of making a whole image that nothing is ever drawn into (at the largest view, half a
// gigabyte).
const hostgl::RenderTarget* DrawTarget(BaseDraw::ViewGl& gl, int width, int height, bool unseen) {
  const bool pictureToKeep = gl.image.IsValid() && gl.image.Width() == width && gl.image.Height() == height;
  if (unseen && !pictureToKeep) return gl.unseenPixel.Resize(1, 1) ? &gl.unseenPixel : nullptr;
  return gl.image.Resize(width, height) ? &gl.image : nullptr;
}

Bool DrawDocument(BaseDraw* view, BaseDocument* doc, DRAWFLAGS flags, bool unseen) {
  if (!view || !doc || !hostgl::MakeContextCurrent()) return false;
  hostviewinternal::FlushDrawBatch(view);
  BaseDraw::ViewGl& gl = HostViewAccess::Gl(view);
  const hostgl::RenderTarget* const target =
      DrawTarget(gl, hostviewinternal::ImageWidth(view), hostviewinternal::ImageHeight(view), unseen);
  if (!target) return false;
  gl.current = target;
  gl.picking = false;
  gl.unseen = unseen;
  gl.primitives.clear();
  hostviewinternal::BindViewTarget(view);
  hostviewinternal::ClearImage();
  hostviewinternal::DrawObjects(view, doc, flags, nullptr, nullptr);
  hostviewinternal::DrawGeneratedGeometry(view, doc);
  hostviewinternal::FlushDrawBatch(view);
  glFinish();
  gl.unseen = false;
  glDisable(GL_RASTERIZER_DISCARD);
  return true;
}

}  // namespace

namespace hostview {

Bool DrawView(BaseDraw* view, BaseDocument* doc, DRAWFLAGS flags) {
  return DrawDocument(view, doc, flags, false);
}

Bool DrawViewUnseen(BaseDraw* view, BaseDocument* doc) {
  return DrawDocument(view, doc, DRAWFLAGS::NONE, true);
}

std::string GlUnavailableReason() {
  return hostgl::MakeContextCurrent() ? std::string() : hostgl::LastContextError();
}

}  // namespace hostview
