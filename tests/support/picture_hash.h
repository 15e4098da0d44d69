// A fingerprint of a rendered picture, for tests that compare a render with the picture the same scene
// gave when it was recorded.
#pragma once

#include <cstdint>
#include <cstring>

#include "host/hostrender.h"

namespace testpicture {

// FNV-1a over the bytes of the picture's linear colours, rows from the top.
inline std::uint64_t PictureHash(const hostrender::RenderImage& image) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const Vector32& pixel : image.pixels) {
    unsigned char bytes[sizeof(Vector32)];
    std::memcpy(bytes, &pixel, sizeof bytes);
    for (const unsigned char byte : bytes) {
      hash ^= byte;
      hash *= 1099511628211ull;
    }
  }
  return hash;
}

}  // namespace testpicture
