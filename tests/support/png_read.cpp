/*
 * Decodes a PNG file through libpng's simplified API into packed 8-bit RGB. A file that fails to
 * open or decode gives an empty result of size zero.
 */
#include "png_read.h"

#include <png.h>

namespace testpng {

std::vector<int> DecodedPng::Pixel(std::uint32_t x, std::uint32_t y) const {
  if (x >= width || y >= height) return {0, 0, 0};
  // Rows are packed with no padding: at width 4, pixel (1, 2) starts at byte (2*4+1)*3 = 27.
  const size_t at = (static_cast<size_t>(y) * width + x) * 3;
  return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

DecodedPng ReadPng(const std::string& path) {
  DecodedPng decoded;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return decoded;
  image.format = PNG_FORMAT_RGB;
  decoded.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, decoded.rgb.data(), 0, nullptr)) return {};
  decoded.width = image.width;
  decoded.height = image.height;
  return decoded;
}

}  // namespace testpng
