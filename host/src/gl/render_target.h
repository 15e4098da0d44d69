// An offscreen image a view draws into: an sRGB colour buffer (programs write linear colours, the
// image holds them encoded for display) with a depth and stencil buffer.
#pragma once

#include <cstdint>
#include <vector>

namespace hostgl {

class RenderTarget {
 public:
  RenderTarget() = default;
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;
  ~RenderTarget();

  // Makes the buffers width x height (keeps them when the size is unchanged); needs the context.
  bool Resize(int width, int height);
  // Draws go here; sets the viewport to the whole image.
  void Bind() const;
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool IsValid() const { return framebuffer_ != 0; }

  // Rows from the top, four bytes (r, g, b, a) per pixel, as stored (sRGB-encoded).
  std::vector<std::uint8_t> ReadColour() const;
  // Window depth (0 near, 1 far) and stencil of a rectangle given from the top-left; the
  // rectangle must lie inside the image. Row by row from the top.
  std::vector<float> ReadDepth(int x, int y, int width, int height) const;
  std::vector<std::uint8_t> ReadStencil(int x, int y, int width, int height) const;

 private:
  void Release();

  unsigned framebuffer_ = 0;
  unsigned colour_ = 0;
  unsigned depthStencil_ = 0;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace hostgl
