// Reads a LAS or LAZ file back with LASzip, for tests of what the plug-in writes.
#pragma once

#include <laszip/laszip_api.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "c4d.h"

namespace lastest {

// Holds the stored integers as read, not the scaled coordinates.
struct ReadPoint {
  Int32 X = 0, Y = 0, Z = 0;
  UInt16 rgb[3] = {0, 0, 0};
  int classification = 0;
  bool synthetic = false;
};

// A file as LASzip reads it back.
struct ReadBack {
  laszip_header_struct header{};
  std::vector<ReadPoint> points;
  bool compressed = false;
  std::string systemIdentifier, generatingSoftware;

  // Applies scale and offset, for example X 1234 with scale 0.01 and offset 5 gives 17.34.
  Float FileX(const ReadPoint& p) const { return p.X * header.x_scale_factor + header.x_offset; }
  Float FileY(const ReadPoint& p) const { return p.Y * header.y_scale_factor + header.y_offset; }
  Float FileZ(const ReadPoint& p) const { return p.Z * header.z_scale_factor + header.z_offset; }
};

// Answers none when LASzip cannot create a reader or open the file.
inline std::optional<ReadBack> Read(const std::filesystem::path& path) {
  laszip_POINTER reader = nullptr;
  if (laszip_create(&reader) != 0) return std::nullopt;
  ReadBack back;
  laszip_BOOL compressed = 0;
  if (laszip_open_reader(reader, path.c_str(), &compressed) != 0) {
    laszip_destroy(reader);
    return std::nullopt;
  }
  back.compressed = compressed != 0;
  laszip_header_struct* header = nullptr;
  laszip_point_struct* point = nullptr;
  laszip_get_header_pointer(reader, &header);
  laszip_get_point_pointer(reader, &point);
  back.header = *header;
  // The copied pointer belongs to the reader destroyed below, so it is cleared to leave no
  // dangling pointer in the copy.
  back.header.vlrs = nullptr;
  // The fixed 32-byte fields need not end in a null, so the length is bounded by strnlen.
  back.systemIdentifier.assign(header->system_identifier, strnlen(header->system_identifier, 32));
  back.generatingSoftware.assign(header->generating_software, strnlen(header->generating_software, 32));
  // Counts with the legacy record count and stops at the first read error, so points may hold
  // fewer than the header states.
  for (laszip_U32 i = 0; i < header->number_of_point_records; ++i) {
    if (laszip_read_point(reader) != 0) break;
    ReadPoint p;
    p.X = point->X;
    p.Y = point->Y;
    p.Z = point->Z;
    std::memcpy(p.rgb, point->rgb, sizeof(p.rgb));
    p.classification = point->classification;
    p.synthetic = point->synthetic_flag != 0;
    back.points.push_back(p);
  }
  laszip_close_reader(reader);
  laszip_destroy(reader);
  return back;
}

}  // namespace lastest
