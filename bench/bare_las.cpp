/*
 * Decodes LAS or LAZ points through the LASzip C API into caller-allocated arrays, writes such
 * arrays back as a file, and writes a synthetic survey file. A Reader opens the file and holds the
 * library's header and point structs, which DecodeInto reads after each laszip_read_point. Arrays
 * owns three parallel buffers and frees them with the release function it was given.
 * ImportPlacement computes a shift that WriteFile adds before quantizing, and both map the file's
 * z (height) to the arrays' y.
 */
#include "bare_las.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "las_bench_header.h"

namespace barelas {

Arrays::~Arrays() {
  // The member free releases each buffer here, not the C library's function, and Arrays that were
  // never allocated free nothing.
  if (!free) return;
  free(positions);
  free(colours);
  free(words);
}

bool Arrays::Allocate(std::uint64_t points, void* (*allocate)(std::size_t), Free release) {
  // The release function is stored before allocating, so the destructor frees whatever was
  // obtained even when a later allocation fails. count is set whatever the result.
  free = release;
  positions = static_cast<Position*>(allocate(points * sizeof(Position)));
  colours = static_cast<Colour*>(allocate(points * sizeof(Colour)));
  words = static_cast<std::uint16_t*>(allocate(points * sizeof(std::uint16_t)));
  count = points;
  return positions && colours && words;
}

Reader::Reader(const char* path, bool throughStream) {
  // When creation fails, handle_ stays null and open_ false, so the destructor skips both close
  // and destroy.
  if (laszip_create(&handle_) != 0) return;
  laszip_BOOL compressed = 0;
  if (throughStream) {
    // stream_ is a member, so it outlives the library reader: the destructor body closes the
    // reader before members are destroyed.
    stream_.open(path, std::ios::binary);
    open_ = stream_ && laszip_open_reader_stream(handle_, stream_, &compressed) == 0;
  } else {
    open_ = laszip_open_reader(handle_, path, &compressed) == 0;
  }
  // The header and point pointers are fetched only after a successful open, because && stops at
  // the first failure.
  open_ = open_ && laszip_get_header_pointer(handle_, &header_) == 0 &&
          laszip_get_point_pointer(handle_, &point_) == 0;
}

Reader::~Reader() {
  if (!handle_) return;
  if (open_) laszip_close_reader(handle_);
  laszip_destroy(handle_);
}

std::uint64_t Reader::PointCount() const {
  // A legacy count of 0 means the count is in the extended 64-bit field.
  return header_->number_of_point_records != 0 ? header_->number_of_point_records
                                               : header_->extended_number_of_point_records;
}

// Reads points in order from the reader's current position, so first must be the next point (after
// a Seek or an earlier call), and arrays must hold at least end entries. The first failed read
// returns false and leaves the earlier entries written.
bool Reader::DecodeInto(std::uint64_t first, std::uint64_t end, Arrays& arrays) {
  const laszip_header_struct& h = *header_;
  for (std::uint64_t i = first; i < end; ++i) {
    if (laszip_read_point(handle_) != 0) return false;
    const laszip_point_struct& p = *point_;
    // The file's Z becomes y. For example, X=1500 with scale 0.01 and offset 600000 gives x =
    // 600015.0.
    arrays.positions[i] = {p.X * h.x_scale_factor + h.x_offset, p.Z * h.z_scale_factor + h.z_offset,
                           p.Y * h.y_scale_factor + h.y_offset};
    // Colours keep the file's 16-bit values as floats, unscaled (0 to 65535).
    arrays.colours[i] = {static_cast<float>(p.rgb[0]), static_cast<float>(p.rgb[1]),
                         static_cast<float>(p.rgb[2])};
    arrays.words[i] = static_cast<std::uint16_t>(p.classification);
  }
  return true;
}

bool WriteFile(const char* path, bool compressed, const Quantization& quantization, const Position& shift,
               const Arrays& arrays) {
  laszip_POINTER writer = nullptr;
  if (laszip_create(&writer) != 0) return false;
  laszip_header_struct* header = nullptr;
  laszip_point_struct* point = nullptr;
  laszip_get_header_pointer(writer, &header);
  header->version_major = 1;
  header->version_minor = 2;
  header->header_size = 227;
  // Point data starts right after the header, so no variable-length records lie between them.
  header->offset_to_point_data = 227;
  header->point_data_format = 2;
  header->point_data_record_length = 26;
  // The point count is narrowed to 32 bits.
  header->number_of_point_records = static_cast<laszip_U32>(arrays.count);
  const double* const scale = quantization.scale;
  const double* const offset = quantization.offset;
  header->x_scale_factor = scale[0];
  header->y_scale_factor = scale[1];
  header->z_scale_factor = scale[2];
  header->x_offset = offset[0];
  header->y_offset = offset[1];
  header->z_offset = offset[2];
  // The chunk size is set only for compressed output. Any failure in this chain leaves written
  // false, so the loop writes no points.
  bool written = (!compressed || laszip_set_chunk_size(writer, 50000) == 0) &&
                 laszip_get_point_pointer(writer, &point) == 0 &&
                 laszip_open_writer(writer, path, compressed ? 1 : 0) == 0;
  // Positions keep height in y; the file keeps it in z.
  for (std::uint64_t i = 0; written && i < arrays.count; ++i) {
    const Position& v = arrays.positions[i];
    // This inverts DecodeInto's mapping after adding shift: v.x 2.5, shift.x 10, offset 0 and
    // scale 0.01 give lround(1250.0) = 1250.
    point->X = static_cast<laszip_I32>(std::lround((v.x + shift.x - offset[0]) / scale[0]));
    point->Y = static_cast<laszip_I32>(std::lround((v.z + shift.z - offset[1]) / scale[1]));
    point->Z = static_cast<laszip_I32>(std::lround((v.y + shift.y - offset[2]) / scale[2]));
    for (int c = 0; c < 3; ++c)
      point->rgb[c] = static_cast<laszip_U16>((&arrays.colours[i].r)[c]);
    written = laszip_write_point(writer) == 0;
  }
  // The writer is closed even after a failed point write, and a failed close also makes the result
  // false.
  written = laszip_close_writer(writer) == 0 && written;
  laszip_destroy(writer);
  return written;
}

Position ImportPlacement(const Arrays& arrays) {
  // Empty arrays get a zero shift.
  if (arrays.count == 0) return {0.0, 0.0, 0.0};
  Position low = arrays.positions[0], high = low;
  for (std::uint64_t i = 1; i < arrays.count; ++i) {
    const Position& v = arrays.positions[i];
    low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
    high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
  }
  // With x from 10 to 30, lowest y 5 and z from -4 to 4, the shift is (-20, -5, 0). This puts the
  // box's middle at x = z = 0 and its lowest point at y = 0.
  return {-(low.x + high.x) * 0.5, -low.y, -(low.z + high.z) * 0.5};
}

// Seconds into the GPS week, as scanners record them: a survey a few days into the week. The times of
// any number of points then stay within one power of two, so every part of a survey, and a survey of
// any size, compresses alike.
constexpr double kSurveyStartSeconds = 400000.0;

bool WriteSurveyFile(const char* path, bool compressed, std::uint32_t points, bool colours) {
  laszip_POINTER writer = nullptr;
  if (laszip_create(&writer) != 0) return false;
  laszip_header_struct* header = nullptr;
  laszip_get_header_pointer(writer, &header);
  constexpr laszip_U16 kFormat3Length = 34;
  constexpr laszip_U16 kFormat1Length = 28;
  // The record length passed matches the chosen point format.
  SetBenchLasHeader(*header, colours ? 3 : 1, colours ? kFormat3Length : kFormat1Length, points, 600000,
                    4800000);
  laszip_preserve_generating_software(writer, 1);
  laszip_point_struct* point = nullptr;
  laszip_get_point_pointer(writer, &point);
  bool written = laszip_open_writer(writer, path, compressed ? 1 : 0) == 0;
  // The fixed seed makes each call with the same arguments write the same points.
  std::uint32_t noise = 12345;
  for (std::uint32_t i = 0; written && i < points; ++i) {
    noise = noise * 1664525u + 1013904223u;
    // Points lie on a 2000-column grid spaced 25 integer units apart, with 0 to 12 units of jitter
    // in X and Y. Point 4001 is row 2, column 1, so X = 25 + noise % 13.
    const int row = static_cast<int>(i / 2000);
    const int column = static_cast<int>(i % 2000);
    point->X = column * 25 + static_cast<int>(noise % 13);
    point->Y = row * 25 + static_cast<int>((noise >> 8) % 13);
    // Height is a sine across columns plus a cosine across rows, plus 0 to 39 units of noise.
    point->Z = static_cast<int>(1000.0 * std::sin(column * 0.01) + 500.0 * std::cos(row * 0.02)) +
               static_cast<int>((noise >> 16) % 40);
    point->intensity = static_cast<laszip_U16>((noise >> 4) % 4096);
    point->classification = static_cast<laszip_U8>(1 + (noise >> 20) % 4);
    point->return_number = 1;
    point->number_of_returns = 1;
    // Times grow by 0.0001 per point.
    point->gps_time = kSurveyStartSeconds + i * 0.0001;
    point->rgb[0] = static_cast<laszip_U16>(20000 + (column * 7) % 20000);
    point->rgb[1] = static_cast<laszip_U16>(25000 + (row * 5) % 20000);
    point->rgb[2] = static_cast<laszip_U16>(15000 + ((noise >> 12) % 5000));
    written = laszip_write_point(writer) == 0;
  }
  written = laszip_close_writer(writer) == 0 && written;
  laszip_destroy(writer);
  return written;
}

}  // namespace barelas
