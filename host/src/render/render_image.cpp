// The image of a render, its PNG, and a render set up from a view.
#include <cmath>

#include "host/hostrender.h"
#include "image/png_file.h"
#include "view/view_internal.h"

namespace hostrender {

Vector RenderImage::Pixel(Int32 x, Int32 y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  return Vector(pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]);
}

Bool WritePng(const RenderImage& image, const std::string& path, std::string* error) {
  std::vector<std::uint8_t> rgb;
  try {
    rgb.resize(image.pixels.size() * 3);
  } catch (const std::bad_alloc&) {
    if (error) *error = "no memory for the PNG";
    return false;
  }
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const Vector encoded = TransformColor(Vector(image.pixels[i]), COLORSPACETRANSFORMATION::LINEAR_TO_SRGB);
    for (int channel = 0; channel < 3; ++channel) {
      const Float value = std::isnan(encoded[channel]) ? 0.0 : Clamp01(encoded[channel]);
      rgb[i * 3 + static_cast<size_t>(channel)] = static_cast<std::uint8_t>(std::lround(value * 255.0));
    }
  }
  return hostimage::WriteRgbPng(path, static_cast<size_t>(image.width), static_cast<size_t>(image.height),
                                rgb, error);
}

RenderSetup SetupFromView(const BaseDraw* view, RENDERFLAGS flags) {
  RenderSetup setup;
  setup.flags = flags;
  if (!view) return setup;
  setup.width = hostviewinternal::ImageWidth(view);
  setup.height = hostviewinternal::ImageHeight(view);
  setup.camera = view->GetMg();
  setup.horizontalScale = view->GetProjection()(0, 0);
  setup.nearClip = view->GetNearClip();
  setup.farClip = view->GetFarClip();
  setup.cameraObject = view->GetViewCamera();
  return setup;
}

}  // namespace hostrender
