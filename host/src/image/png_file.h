// Writing 8-bit RGB pictures as PNG files (sRGB).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hostimage {

// rgb holds three bytes per pixel, rows from the top; false with a reason when it cannot be written.
bool WriteRgbPng(const std::string& path, size_t width, size_t height, const std::vector<std::uint8_t>& rgb,
                 std::string* error);

}  // namespace hostimage
