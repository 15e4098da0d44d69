// Reads the points of a LAS or LAZ file through the LASzip library: the file goes through the
// importer's own input buffer, the header's facts and its GeoKey directory are at hand, and each
// point comes with its coordinates scaled and offset and the flags the importer decides by.
#pragma once

#include <istream>
#include <span>
#include <vector>

#include "c4d.h"
#include "import/las/las_file_layout.h"
#include "import/las/las_input_buffer.h"

// One point as the importer sees it.
struct LasPoint {
  Float64 x = 0.0, y = 0.0, z = 0.0;  // after the file's scale and offset
  UChar classification = 0;           // the class in the low five bits of the classification byte
  Bool synthetic = false;
  Bool scanDirection = false;
  UInt16 intensity = 0;
  Bool hasRgb = false;
  UInt16 r = 0, g = 0, b = 0;
};

class LasPointReader {
 public:
  // Reads through an input buffer of bufferBytes.
  explicit LasPointReader(Int64 bufferBytes = LasInputBuffer::kBufferBytes);
  ~LasPointReader();
  LasPointReader(const LasPointReader&) = delete;
  LasPointReader& operator=(const LasPointReader&) = delete;

  // Opens the file and reads its header; false when the file cannot be read as LAS or LAZ.
  Bool Open(const Char* path);
  // Why the last Open failed.
  enum class OpenFailure { kNone, kCannotOpen, kNotLas, kDamaged };
  OpenFailure GetOpenFailure() const { return openFailure_; }

  const LasFileLayout& GetLayout() const;
  // The header's point count (the LAS 1.4 count when the legacy one is 0).
  UInt64 GetPointCount() const;
  // The data of the GeoKey directory record ("LASF_Projection", 34735) as 16-bit numbers; empty
  // without one.
  std::span<const UInt16> GetGeoKeyDirectory() const;

  // Reads the next point; false at a read error (the end of the points included).
  Bool ReadPoint(LasPoint& point);
  // Positions the reader so that the next point read is the one with this index, the first of a chunk
  // the file's chunk table lists; false for any other point.
  Bool SeekPoint(UInt64 index);

 private:
  Bool PresentUsableChunkTable();
  Bool CheckLayeredChunks();
  void FindGeoKeyDirectory();

  LasInputBuffer input_;
  std::istream stream_{&input_};
  LasFileLayout layout_;
  void* library_ = nullptr;      // the LASzip reader
  const void* point_ = nullptr;  // the library's current point
  Bool opened_ = false;
  OpenFailure openFailure_ = OpenFailure::kNone;
  UInt64 pointCount_ = 0;
  Bool hasRgb_ = false;
  Vector64 scale_{1.0, 1.0, 1.0};
  Vector64 offset_{};
  std::vector<UInt16> geoKeys_;
  UInt64 nextPoint_ = 0;  // index of the point the next read gives
  // The points before the first chunk whose layers run past the file (all points without one).
  UInt64 pointsBeforeDamage_ = UINT64_MAX;
};
