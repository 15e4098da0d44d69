/*
 * Manages one offscreen framebuffer built with GL's direct-state calls, with an sRGB colour
 * renderbuffer and a combined depth-stencil renderbuffer. Resize recreates all three whenever the
 * size changes; Bind directs drawing there; the Read functions copy pixels back and flip them so
 * rows run from the top. Every call, the destructor included, issues GL calls and needs the
 * context current.
 */
#include "gl/render_target.h"

#include <algorithm>

#include "gl/gl_api.h"

namespace hostgl {

namespace {

// GL rows start at the bottom; the host's start at the top.
template <typename T>
std::vector<T> FlipRows(std::vector<T> rows, int width, int height, int channels) {
  // Row length in elements, for example 4 * width for colour or width for depth.
  const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
  // Swaps mirrored rows until the indices meet; with height 3 rows 0 and 2 swap and row 1 stays.
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(rows.begin() + static_cast<std::ptrdiff_t>(stride * static_cast<size_t>(top)),
                     rows.begin() + static_cast<std::ptrdiff_t>(stride * static_cast<size_t>(top + 1)),
                     rows.begin() + static_cast<std::ptrdiff_t>(stride * static_cast<size_t>(bottom)));
  }
  return rows;
}

size_t PixelCount(int width, int height) {
  // Zero for any non-positive side, so the readers return empty without touching GL.
  return width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
}

}  // namespace

RenderTarget::~RenderTarget() {
  Release();
}

void RenderTarget::Release() {
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (colour_) glDeleteRenderbuffers(1, &colour_);
  if (depthStencil_) glDeleteRenderbuffers(1, &depthStencil_);
  // After this IsValid is false and the size reads 0 x 0.
  framebuffer_ = colour_ = depthStencil_ = 0;
  width_ = height_ = 0;
}

bool RenderTarget::Resize(int width, int height) {
  // A bad size fails without touching the existing buffers.
  if (width <= 0 || height <= 0) return false;
  if (framebuffer_ && width == width_ && height == height_) return true;
  // Any size change drops the old buffers before new ones are made, so a failure below leaves the
  // target invalid.
  Release();
  glCreateRenderbuffers(1, &colour_);
  glNamedRenderbufferStorage(colour_, GL_SRGB8_ALPHA8, width, height);
  glCreateRenderbuffers(1, &depthStencil_);
  glNamedRenderbufferStorage(depthStencil_, GL_DEPTH24_STENCIL8, width, height);
  glCreateFramebuffers(1, &framebuffer_);
  glNamedFramebufferRenderbuffer(framebuffer_, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
  glNamedFramebufferRenderbuffer(framebuffer_, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
  if (glCheckNamedFramebufferStatus(framebuffer_, GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    Release();
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

void RenderTarget::Bind() const {
  // GL_FRAMEBUFFER sets both the draw and the read binding.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, width_, height_);
}

std::vector<std::uint8_t> RenderTarget::ReadColour() const {
  std::vector<std::uint8_t> pixels(PixelCount(width_, height_) * 4);
  if (pixels.empty()) return pixels;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  // Packs rows tightly, so the vector size is exactly width * height * channels; the setting stays
  // at 1 afterwards.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return FlipRows(std::move(pixels), width_, height_, 4);
}

std::vector<float> RenderTarget::ReadDepth(int x, int y, int width, int height) const {
  std::vector<float> depth(PixelCount(width, height));
  if (depth.empty()) return depth;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Converts the top-left rectangle to GL's bottom-left rows: image height 100 and y 10, height 20
  // give GL y 70, covering GL rows 70 to 89.
  glReadPixels(x, height_ - y - height, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
  return FlipRows(std::move(depth), width, height, 1);
}

std::vector<std::uint8_t> RenderTarget::ReadStencil(int x, int y, int width, int height) const {
  std::vector<std::uint8_t> stencil(PixelCount(width, height));
  if (stencil.empty()) return stencil;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, height_ - y - height, width, height, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
  return FlipRows(std::move(stencil), width, height, 1);
}

}  // namespace hostgl
