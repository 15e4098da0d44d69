/*
 * Writes an 8-bit RGB buffer to a PNG file through libpng: it checks the size, opens the file,
 * points libpng at each row of the buffer, then writes the header, sRGB chunk, rows and end,
 * turning any failure into a false result with a reason put into error when it is given.
 */
#include "image/png_file.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace hostimage {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool WriteRgbPng(const std::string& path, size_t width, size_t height, const std::vector<std::uint8_t>& rgb,
                 std::string* error) {
  const auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (width == 0 || height == 0 || rgb.size() < width * height * 3) return fail("the picture has no pixels");
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return fail("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return fail("no memory for the PNG writer");
  }
  // Each entry points into rgb at row * width * 3, so rows sit back to back with no padding and
  // the writer reads them straight from the caller's buffer.
  std::vector<png_bytep> rows(height);
  for (size_t row = 0; row < height; ++row)
    rows[row] = const_cast<png_bytep>(rgb.data() + row * width * 3);
  // libpng reports its errors by a long jump back here.
  if (setjmp(png_jmpbuf(png))) {
    // Frees both libpng structs; the file's holder closes the file on return.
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
  // The file is closed only when its holder goes out of scope, so flushing here is what makes a
  // failed write reach the caller.
  if (std::fflush(file.get()) != 0) return fail("cannot write " + path);
  return true;
}

}  // namespace hostimage
