// A view's last image: its pixels and the image written as a PNG.
#include "gl/gl_context.h"
#include "image/png_file.h"
#include "view/view_internal.h"

namespace hostview {

// Empty when there is no view, no image or no context. The waiting batch is flushed first, so the
// pixels include it. This reads the view's kept image, never the one-pixel target of an unseen
// draw.
std::vector<std::uint8_t> ReadImage(const BaseDraw* view) {
  if (!view || !HostViewAccess::Gl(view).image.IsValid() || !hostgl::MakeContextCurrent()) return {};
  hostviewinternal::FlushDrawBatch(view);
  return HostViewAccess::Gl(view).image.ReadColour();
}

// Out-of-range coordinates give a default pixel. Each pixel is four bytes in rows of the image's
// width, so x 2, y 1 at width 10 starts at byte (10 + 2)·4 = 48.
Pixel ReadPixel(const BaseDraw* view, Int32 x, Int32 y) {
  if (!view) return {};
  const hostgl::RenderTarget& image = HostViewAccess::Gl(view).image;
  if (x < 0 || y < 0 || x >= image.Width() || y >= image.Height()) return {};
  const std::vector<std::uint8_t> pixels = ReadImage(view);
  const size_t at =
      (static_cast<size_t>(y) * static_cast<size_t>(image.Width()) + static_cast<size_t>(x)) * 4;
  return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

// Alpha is dropped, keeping three bytes per pixel.
Bool WritePng(const BaseDraw* view, const std::string& path, std::string* error) {
  const std::vector<std::uint8_t> pixels = ReadImage(view);
  if (pixels.empty()) {
    if (error) *error = "the view has no image";
    return false;
  }
  const hostgl::RenderTarget& image = HostViewAccess::Gl(view).image;
  const auto width = static_cast<size_t>(image.Width());
  const auto height = static_cast<size_t>(image.Height());
  std::vector<std::uint8_t> rgb(width * height * 3);
  for (size_t i = 0; i < width * height; ++i) {
    rgb[i * 3] = pixels[i * 4];
    rgb[i * 3 + 1] = pixels[i * 4 + 1];
    rgb[i * 3 + 2] = pixels[i * 4 + 2];
  }
  return hostimage::WriteRgbPng(path, width, height, rgb, error);
}

// The returned list is the one the next draw clears.
const std::vector<DrawnPrimitive>& DrawnPrimitives(const BaseDraw* view) {
  static const std::vector<DrawnPrimitive> none;
  return view ? HostViewAccess::Gl(view).primitives : none;
}

}  // namespace hostview
