// Small LAS and LAZ files made by the tests, written with LASzip.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace lastest {

struct Point {
  double x = 0.0, y = 0.0, z = 0.0;  // in the file's units (before scale and offset)
  std::uint8_t classification = 0;   // 0 to 255 (above 31 only in the extended formats)
  bool synthetic = false;
  bool withheld = false;
  bool scanDirection = false;
  std::uint16_t intensity = 0;
  std::uint16_t r = 0, g = 0, b = 0;
};

inline Point At(double x, double y, double z) {
  Point p;
  p.x = x;
  p.y = y;
  p.z = z;
  return p;
}

struct GeoKey {
  std::uint16_t id = 0;
  std::uint16_t location = 0;
  std::uint16_t count = 1;
  std::uint16_t value = 0;
};

struct File {
  std::uint8_t pointFormat = 3;  // 0-3 need LAS 1.2, 6-8 LAS 1.4
  double scale = 0.01;
  std::array<double, 3> offset{0.0, 0.0, 0.0};
  std::vector<GeoKey> geoKeys;
  bool compressed = false;
  std::uint32_t chunkSize = 0;  // 0: the library's default
  std::vector<Point> points;
};

// Writes the file; false (with a test failure added) when LASzip refuses.
bool Write(const std::filesystem::path& path, const File& file);

// Overwrites bytes of a file at a position.
void Patch(const std::filesystem::path& path, std::uint64_t position, const void* bytes, std::size_t n);
// Cuts a file to its first n bytes.
void Truncate(const std::filesystem::path& path, std::uint64_t n);

}  // namespace lastest
