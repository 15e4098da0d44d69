// Reading back the PNG files the host writes (8-bit RGB).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testpng {

struct DecodedPng {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // three bytes per pixel, rows from the top; empty when unreadable
  // The pixel's bytes (zero outside the picture).
  std::vector<int> Pixel(std::uint32_t x, std::uint32_t y) const;
};

DecodedPng ReadPng(const std::string& path);

}  // namespace testpng
