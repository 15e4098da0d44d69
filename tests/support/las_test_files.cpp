/*
 * Builds LAS or LAZ files with LASzip from the File description. Write fills the header from the
 * point format and scale, sets geo keys, chunk size and the native extension before opening the
 * writer, then quantizes and writes each point. Every LASzip failure adds a test failure and frees
 * the writer. Patch and Truncate then alter written files in place.
 */
#include "las_test_files.h"

#include <gtest/gtest.h>
#include <laszip/laszip_api.h>

#include <cmath>
#include <cstring>
#include <fstream>

namespace lastest {

namespace {

// Always answers true, so that callers can write return !Failed(...) to answer false after
// cleaning up and destroying the writer.
bool Failed(laszip_POINTER writer, const char* what) {
  laszip_CHAR* error = nullptr;
  laszip_get_error(writer, &error);
  ADD_FAILURE() << what << ": " << (error ? error : "?");
  laszip_clean(writer);
  laszip_destroy(writer);
  return true;
}

bool IsExtended(std::uint8_t format) {
  return format >= 6;
}

// Indexed by point format 0 to 10; any higher format gives 0.
std::uint16_t RecordLength(std::uint8_t format) {
  static const std::uint16_t lengths[] = {20, 28, 26, 34, 57, 63, 30, 36, 38, 59, 67};
  return format <= 10 ? lengths[format] : 0;
}

// Extended formats get version 1.4 with a 375-byte header, and the others 1.2 with 227. The
// extents start at zero because Write calls laszip_update_inventory after each point.
void SetHeader(laszip_header_struct& header, const File& file) {
  header.version_major = 1;
  header.version_minor = IsExtended(file.pointFormat) ? 4 : 2;
  header.header_size = IsExtended(file.pointFormat) ? 375 : 227;
  header.offset_to_point_data = header.header_size;
  header.point_data_format = file.pointFormat;
  header.point_data_record_length = RecordLength(file.pointFormat);
  header.x_scale_factor = header.y_scale_factor = header.z_scale_factor = file.scale;
  header.x_offset = file.offset[0];
  header.y_offset = file.offset[1];
  header.z_offset = file.offset[2];
  const auto count = static_cast<laszip_U32>(file.points.size());
  if (IsExtended(file.pointFormat)) {
    header.extended_number_of_point_records = count;
  } else {
    header.number_of_point_records = count;
  }
  header.min_x = header.min_y = header.min_z = 0.0;
  header.max_x = header.max_y = header.max_z = 0.0;
}

void SetPoint(laszip_point_struct& p, const Point& point, const File& file) {
  // Rounds (v − offset) / scale to the nearest integer, for example 13.4 with offset 0 and scale
  // 1e-7 gives 134000000.
  const auto quantize = [&](double v, int axis) {
    return static_cast<laszip_I32>(std::lround((v - file.offset[axis]) / file.scale));
  };
  p.X = quantize(point.x, 0);
  p.Y = quantize(point.y, 1);
  p.Z = quantize(point.z, 2);
  p.intensity = point.intensity;
  p.scan_direction_flag = point.scanDirection ? 1 : 0;
  p.return_number = 1;
  p.number_of_returns = 1;
  if (IsExtended(file.pointFormat)) {
    p.extended_point_type = 1;
    p.extended_return_number = 1;
    p.extended_number_of_returns = 1;
    // The full class goes to the extended field; the legacy field gets it only below 32, otherwise
    // 0.
    p.extended_classification = point.classification;
    p.classification = point.classification < 32 ? point.classification & 31u : 0u;
    // Synthetic is bit value 1 and withheld bit value 4 of the extended flags.
    p.extended_classification_flags = (point.synthetic ? 1u : 0u) | (point.withheld ? 4u : 0u);
  } else {
    // Legacy formats keep only the low five bits, so class 33 is stored as 1.
    p.classification = point.classification & 31u;
  }
  p.synthetic_flag = point.synthetic ? 1 : 0;
  p.withheld_flag = point.withheld ? 1 : 0;
  p.rgb[0] = point.r;
  p.rgb[1] = point.g;
  p.rgb[2] = point.b;
}

}  // namespace

bool Write(const std::filesystem::path& path, const File& file) {
  laszip_POINTER writer = nullptr;
  if (laszip_create(&writer) != 0) {
    ADD_FAILURE() << "laszip_create";
    return false;
  }
  laszip_header_struct* header = nullptr;
  if (laszip_get_header_pointer(writer, &header) != 0) return !Failed(writer, "header");
  SetHeader(*header, file);
  // Geo keys, chunk size and the native extension are all set before laszip_open_writer is called.
  if (!file.geoKeys.empty()) {
    std::vector<laszip_geokey_struct> keys;
    for (const GeoKey& key : file.geoKeys)
      keys.push_back({key.id, key.location, key.count, key.value});
    if (laszip_set_geokeys(writer, static_cast<laszip_U32>(keys.size()), keys.data()) != 0)
      return !Failed(writer, "geokeys");
  }
  if (file.chunkSize != 0 && laszip_set_chunk_size(writer, file.chunkSize) != 0)
    return !Failed(writer, "chunk size");
  if (IsExtended(file.pointFormat) && laszip_request_native_extension(writer, 1) != 0)
    return !Failed(writer, "native extension");
  laszip_preserve_generating_software(writer, 1);
  if (laszip_open_writer(writer, path.c_str(), file.compressed ? 1 : 0) != 0) return !Failed(writer, "open");
  laszip_point_struct* point = nullptr;
  if (laszip_get_point_pointer(writer, &point) != 0) return !Failed(writer, "point");
  for (const Point& p : file.points) {
    SetPoint(*point, p, file);
    if (laszip_write_point(writer) != 0) return !Failed(writer, "write");
    if (laszip_update_inventory(writer) != 0) return !Failed(writer, "inventory");
  }
  if (laszip_close_writer(writer) != 0) return !Failed(writer, "close");
  laszip_destroy(writer);
  return true;
}

// Opening for both input and output keeps the rest of the file instead of truncating it.
void Patch(const std::filesystem::path& path, std::uint64_t position, const void* bytes, std::size_t n) {
  std::fstream stream(path, std::ios::in | std::ios::out | std::ios::binary);
  stream.seekp(static_cast<std::streamoff>(position));
  stream.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(n));
  ASSERT_TRUE(stream.good()) << "patching " << path;
}

void Truncate(const std::filesystem::path& path, std::uint64_t n) {
  std::filesystem::resize_file(path, n);
}

}  // namespace lastest
