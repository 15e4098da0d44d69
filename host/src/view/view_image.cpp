// A view's last image: its pixels and the image written as a PNG.
#include <png.h>

#include <cstdio>
#include <memory>

#include "gl/gl_context.h"
#include "view/view_internal.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

namespace hostview {

std::vector<std::uint8_t> ReadImage(const BaseDraw* view) {
  if (!view || !HostViewAccess::Gl(view).image.IsValid() || !hostgl::MakeContextCurrent()) return {};
  return HostViewAccess::Gl(view).image.ReadColour();
}

Pixel ReadPixel(const BaseDraw* view, Int32 x, Int32 y) {
  if (!view) return {};
  const hostgl::RenderTarget& image = HostViewAccess::Gl(view).image;
  if (x < 0 || y < 0 || x >= image.Width() || y >= image.Height()) return {};
  const std::vector<std::uint8_t> pixels = ReadImage(view);
  const size_t at =
      (static_cast<size_t>(y) * static_cast<size_t>(image.Width()) + static_cast<size_t>(x)) * 4;
  return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

Bool WritePng(const BaseDraw* view, const std::string& path, std::string* error) {
  const auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  const std::vector<std::uint8_t> pixels = ReadImage(view);
  if (pixels.empty()) return fail("the view has no image");
  const hostgl::RenderTarget& image = HostViewAccess::Gl(view).image;
  const auto width = static_cast<size_t>(image.Width());
  const auto height = static_cast<size_t>(image.Height());
  std::vector<png_byte> rgb(width * height * 3);
  for (size_t i = 0; i < width * height; ++i) {
    rgb[i * 3] = pixels[i * 4];
    rgb[i * 3 + 1] = pixels[i * 4 + 1];
    rgb[i * 3 + 2] = pixels[i * 4 + 2];
  }
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return fail("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return fail("no memory for the PNG writer");
  }
  std::vector<png_bytep> rows(height);
  for (size_t row = 0; row < height; ++row)
    rows[row] = rgb.data() + row * width * 3;
  // libpng reports its errors by a long jump back here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return fail("cannot write the PNG " + path);
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  if (std::fflush(file.get()) != 0) return fail("cannot write " + path);
  return true;
}

const std::vector<DrawnPrimitive>& DrawnPrimitives(const BaseDraw* view) {
  static const std::vector<DrawnPrimitive> none;
  return view ? HostViewAccess::Gl(view).primitives : none;
}

}  // namespace hostview
