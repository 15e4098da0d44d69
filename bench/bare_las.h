// The bare work a LAS or LAZ import and export are measured against: LASzip alone decoding a file's
// points into arrays of the element sizes a loaded layer keeps (24-byte position, 12-byte colour,
// 2-byte word), and writing such arrays back as a file.
#pragma once

#include <laszip/laszip_api.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>

namespace barelas {

struct Position {
  double x, y, z;
};
struct Colour {
  float r, g, b;
};

// Arrays from an allocator of the caller (the host's, or the C library's), freed with it.
struct Arrays {
  using Free = void (*)(void*);
  Position* positions = nullptr;
  Colour* colours = nullptr;
  std::uint16_t* words = nullptr;
  std::uint64_t count = 0;
  Free free = nullptr;

  Arrays() = default;
  Arrays(const Arrays&) = delete;
  Arrays& operator=(const Arrays&) = delete;
  ~Arrays();
  // Room for count points; false without memory.
  bool Allocate(std::uint64_t count, void* (*allocate)(std::size_t), Free release);
};

// A LASzip reader of a file, closed and destroyed with it. Through its own file reader, or through
// a std::ifstream: in a process that runs threads the library's file reader locks the C library's
// stream for every byte, its stream reader does not.
class Reader {
 public:
  Reader(const char* path, bool throughStream);
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  bool IsOpen() const { return open_; }
  std::uint64_t PointCount() const;
  const laszip_header_struct& Header() const { return *header_; }
  bool Seek(std::uint64_t index) { return laszip_seek_point(handle_, static_cast<laszip_I64>(index)) == 0; }
  // Decodes the points [first, end) (the next to read being first) into the arrays at their index.
  bool DecodeInto(std::uint64_t first, std::uint64_t end, Arrays& arrays);

 private:
  laszip_POINTER handle_ = nullptr;
  laszip_header_struct* header_ = nullptr;
  laszip_point_struct* point_ = nullptr;
  std::ifstream stream_;
  bool open_ = false;
};

// Scale and offset of a file's integer coordinates, in the file's axes (x, y across, z up).
struct Quantization {
  double scale[3] = {0.01, 0.01, 0.01};
  double offset[3] = {0.0, 0.0, 0.0};
};

// Writes the arrays as point format 2 (LAZ in chunks of 50,000 points when compressed), each position
// moved by shift first, in the quantization; false when the file could not be written whole.
bool WriteFile(const char* path, bool compressed, const Quantization& quantization, const Position& shift,
               const Arrays& arrays);
// The shift that places the points as the host's import places a cloud: the middle of their box
// across at 0, their lowest point at height 0.
Position ImportPlacement(const Arrays& arrays);

// Writes a survey-like cloud of the given number of points (rows of a terrain with noise, four
// classes, 12-bit intensities, 16-bit colours; point format 3) as LAS or LAZ; without colours the
// points have intensities only (point format 1).
bool WriteSurveyFile(const char* path, bool compressed, std::uint32_t points, bool colours = true);

}  // namespace barelas
