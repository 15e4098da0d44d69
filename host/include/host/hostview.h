// The host application's side of the views: redrawing a document into a view, the view's size,
// camera placement, reading the image, writing it as a PNG, and the switches tests use to make the
// host's GL services fail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "c4d.h"

namespace hostview {

// Background of every view (linear; stored sRGB-encoded in the image like everything drawn).
inline constexpr Vector kBackground{0.05, 0.05, 0.05};

// Adds a view to a document (after the views it has) and answers it; nullptr without memory.
BaseDraw* AddView(BaseDocument* doc);

// The view's image size in pixels (both at least 1).
void SetViewSize(BaseDraw* view, Int32 width, Int32 height);
// The depth range the view draws (0 < near < far).
void SetClipRange(BaseDraw* view, Float nearClip, Float farClip);
// Places the view's editor camera at eye looking at target, with world y up as far as possible.
void LookAt(BaseDraw* view, const Vector& eye, const Vector& target);
// Places the editor camera so that a box of the world is in view, looking at its centre from the
// front and above, and sets the clip range around it. Boxes that are not valid frame the origin.
void FrameBox(BaseDraw* view, const Vector& min, const Vector& max);
// FrameBox with the box around every object of the document that reports a size (GetMp, GetRad).
void FrameDocument(BaseDraw* view, BaseDocument* doc);

// Redraws the document into the view as the host does after a change: the image is cleared, then
// every object whose editor visibility is on is drawn, pass by pass (OBJECT, then HANDLES).
// False when the host has no OpenGL or the view's image cannot be made.
Bool DrawView(BaseDraw* view, BaseDocument* doc, DRAWFLAGS flags = DRAWFLAGS::NONE);
// DrawView for a picture nobody looks at, as before a render: every object draws as in DrawView (and
// prepares what its drawing prepares), but the GL rasterises nothing, so the view's image keeps its
// last picture.
Bool DrawViewUnseen(BaseDraw* view, BaseDocument* doc);
// The reason DrawView found no OpenGL (empty when it has one).
std::string GlUnavailableReason();

// The last image of the view: rows from the top, r, g, b, a per pixel, sRGB-encoded. Empty before
// the first draw.
std::vector<std::uint8_t> ReadImage(const BaseDraw* view);
struct Pixel {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Pixel&) const = default;
};
// One pixel of the last image, counted from its top-left pixel (zero outside it).
Pixel ReadPixel(const BaseDraw* view, Int32 x, Int32 y);
// Writes the last image as an 8-bit RGB PNG; false with a reason when it cannot.
Bool WritePng(const BaseDraw* view, const std::string& path, std::string* error);

// What the view's drawing calls drew since the last DrawView, in screen coordinates.
struct DrawnPrimitive {
  enum class Kind { Line, Circle, Handle };
  Kind kind = Kind::Line;
  Vector colour;
  Int32 transparency = 0;
  std::vector<Vector> points;  // line: both ends; circle: the centre; handle: the position
  Float radius = 0.0;          // circle radius in pixels; handle size in pixels
};
const std::vector<DrawnPrimitive>& DrawnPrimitives(const BaseDraw* view);
// Whether the views keep the record of DrawnPrimitives (on at the start). The host application turns
// it off: it has no use for it, and a draw of millions of handles would hold a record of each.
void KeepDrawnPrimitives(Bool on);

// ---- switches for tests ----
// While on, every handle and line reaches GL in a call of its own instead of in one call with the
// handles or lines of the same pen, size and space drawn just before it: the reference the batched
// pixels are compared with.
void DrawEachCallAlone(Bool on);
// GL draw calls of drawing calls (lines, circles, handles) since the start.
Int64 PrimitiveDrawCount();
// While on, GlVertexBuffer::GetVertexBuffer and GlProgramFactory::GetFactory answer nullptr.
void FailVertexBufferRequests(Bool on);
void FailFactoryRequests(Bool on);
// After skip further successful sub-buffer allocations (or draws), the next count fail.
void FailSubBufferAllocations(Int64 skip, Int64 count = 1);
void FailSubBufferDraws(Int64 skip, Int64 count = 1);
// While on, the vertices of sub-buffers cannot be moved out of the driver for a render.
void FailVertexParking(Bool on);
void ClearGlFailures();
// Sub-buffers the host holds, over all vertex buffers.
Int64 LiveSubBufferCount();
// Sub-buffer draws that reached the driver since the start.
Int64 SubBufferDrawCount();
// Sub-buffers whose vertices wait in a file since a render, until they are drawn again.
Int64 ParkedSubBufferCount();
// Snapping (IsSnapEnabled) on or off for a document.
void SetSnapEnabled(BaseDocument* doc, Bool on);

}  // namespace hostview
