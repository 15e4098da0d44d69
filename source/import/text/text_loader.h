// Loaders of text point files: each supplies the line parsers of its file kind and keeps the box of
// the points read and the layout the file turned out to use.
#pragma once

#include <algorithm>
#include <string_view>

#include "c4d.h"
#include "import/import_point_record.h"

// The box of the points read; a fresh one has every minimum at +1e308 and every maximum at -1e308.
struct MyMinMax {
  static constexpr Float64 kFresh = 1e308;

  Float64 minX = kFresh, maxX = -kFresh;
  Float64 minY = kFresh, maxY = -kFresh;
  Float64 minZ = kFresh, maxZ = -kFresh;
  UChar valid = 0;

  void Reset() { *this = MyMinMax{}; }
  void Add(Float64 x, Float64 y, Float64 z) {
    if (!valid) {
      minX = maxX = x;
      minY = maxY = y;
      minZ = maxZ = z;
      valid = 1;
      return;
    }
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
    minZ = std::min(minZ, z);
    maxZ = std::max(maxZ, z);
  }
};

// The layout a file locked on.
enum TextFormatState : Int32 {
  kTextFormatUndecided = 0,
  kTextFormatNormals = 1,      // ParseNormalLine
  kTextFormatCoordinates = 2,  // ParseCoordinateLine
};

// A parser reads the numbers of a line in order and writes each into the record as soon as it has
// read it, also when a later number then fails; it answers whether the line holds its whole layout.
// Text after the last number of the layout is ignored.
class TextLoader : public MyMinMax {
 public:
  TextLoader() = default;
  TextLoader(const TextLoader&) = delete;
  TextLoader& operator=(const TextLoader&) = delete;
  virtual ~TextLoader() = default;

  virtual Bool ParsePointLine(std::string_view /*line*/, ImportPointRecord& /*record*/) { return false; }
  virtual Bool ParseNormalLine(std::string_view /*line*/, ImportPointRecord& /*record*/) { return false; }
  virtual Bool ParseCoordinateLine(std::string_view /*line*/, ImportPointRecord& /*record*/) { return false; }
  // Whether the file's first line may be a line that counts its points instead of one.
  virtual Bool HasCountLine() const { return false; }

  Int32 formatState = kTextFormatUndecided;
};

// XYZ and ASC files: x y z r g b; x y z nx ny nz r g b; or x y z (colour 1, 1, 1).
class TextLoader_XYZ : public TextLoader {
 public:
  Bool ParsePointLine(std::string_view line, ImportPointRecord& record) override;
  Bool ParseNormalLine(std::string_view line, ImportPointRecord& record) override;
  Bool ParseCoordinateLine(std::string_view line, ImportPointRecord& record) override;
};

// PTS files: x y z intensity, optionally followed by r g b; without a colour r, g and b get the low 16
// bits of the intensity.
class TextLoader_PTS : public TextLoader {
 public:
  Bool ParsePointLine(std::string_view line, ImportPointRecord& record) override;
  Bool HasCountLine() const override { return true; }
};
