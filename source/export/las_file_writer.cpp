/*
 * Writes LAS or LAZ files through the LASzip library. SaveLasBlocks plans the header from the
 * written points' bounds grown by the box corners, opens a ReplacingFile and a LaszipWriter on its
 * stream, pulls the blocks one at a time from the source and writes each shown point with
 * quantized coordinates in file axes. When any point was left out, two synthetic corner points
 * follow; the writer is closed, the point count is patched into the header and the file is
 * committed. SaveLasFile hands a whole array over as one block after measuring its bounds.
 */
#include "export/las_file_writer.h"

#include <laszip/laszip_api.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "export/las_quantization.h"
#include "export/replacing_file.h"
#include "geometry/bounding_box.h"
#include "geometry/finite.h"

namespace {

constexpr const char* kSystemIdentifier = "Sparvo by Halcyra";
constexpr const char* kGeneratingSoftware = "From Cinema4D using Sparvo";
// 227 bytes is the LAS 1.2 public header; with no variable-length records the points start right
// after it. Point format 2 carries RGB in 26-byte records.
constexpr laszip_U16 kHeaderSize = 227;
constexpr laszip_U8 kPointFormat = 2;
constexpr laszip_U16 kPointRecordLength = 26;
// Used only when compressing to LAZ.
constexpr laszip_U32 kLazChunkSize = 50000;

// Swaps y and z, as the ASCII writer does.
Vector ToFileAxes(const Vector& host) {
  return {host.x, host.z, host.y};
}

// A null sizes array writes every finite point; a NaN size fails the comparison and leaves its
// point out.
Bool IsWritten(const Vector* positions, const Float32* sizes, Int j) {
  return (!sizes || sizes[j] >= kLasHiddenSize) && IsFinite(positions[j]);
}

laszip_U16 ColourChannel(Float32 value) {
  // Negative values and NaN become 0; 0.5 gives 32767.5, cut to 32767.
  const Float32 unit = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
  return static_cast<laszip_U16>(unit * 65535.0f);
}

void CopyText(laszip_CHAR (&field)[32], const char* text) {
  // Zeroed first so that shorter text is padded with zeros to the field's 32 bytes.
  std::memset(field, 0, sizeof(field));
  std::strncpy(field, text, sizeof(field));
}

// What the header records before the points: the box in file axes and the quantization.
struct LasPlan {
  Vector fileMin, fileMax;
  LasQuantization quantization;
};

std::optional<LasPlan> PlanFile(const BoundingBox& writtenBounds, const Vector& boxMin,
                                const Vector& boxMax) {
  // writtenBounds are already in file axes; the corners come in host axes and are converted. The
  // bounds include the corners even when no corner points are written.
  BoundingBox bounds = writtenBounds;
  bounds.Grow(ToFileAxes(boxMin));
  bounds.Grow(ToFileAxes(boxMax));
  if (!IsFinite(bounds.min) || !IsFinite(bounds.max)) return std::nullopt;
  const std::optional<LasQuantization> quantization = ChooseLasQuantization(bounds.min, bounds.max);
  if (!quantization) return std::nullopt;
  return LasPlan{bounds.min, bounds.max, *quantization};
}

// The number of point records in a LAS 1.2 header, little-endian at this offset: it is set once the
// points are written.
constexpr std::streamoff kPointCountOffset = 107;

void SetPointCount(std::ostream& stream, laszip_U32 count) {
  // Little-endian whatever the host's byte order: a count of 0x01020304 is written as 04 03 02 01.
  const char bytes[4] = {static_cast<char>(count & 0xFF), static_cast<char>((count >> 8) & 0xFF),
                         static_cast<char>((count >> 16) & 0xFF), static_cast<char>((count >> 24) & 0xFF)};
  stream.seekp(kPointCountOffset);
  stream.write(bytes, sizeof(bytes));
}

void FillHeader(laszip_header_struct& header, const LasPlan& plan, Int32 year, Int32 dayOfYear) {
  header.file_source_ID = 1;
  header.global_encoding = 0;
  header.version_major = 1;
  header.version_minor = 2;
  CopyText(header.system_identifier, kSystemIdentifier);
  CopyText(header.generating_software, kGeneratingSoftware);
  header.file_creation_day = static_cast<laszip_U16>(dayOfYear);
  header.file_creation_year = static_cast<laszip_U16>(year);
  header.header_size = kHeaderSize;
  header.offset_to_point_data = kHeaderSize;
  header.number_of_variable_length_records = 0;
  header.point_data_format = kPointFormat;
  header.point_data_record_length = kPointRecordLength;
  // Left at 0 because the count is known only after every block; SetPointCount patches it.
  header.number_of_point_records = 0;
  header.x_scale_factor = plan.quantization[0].scale;
  header.y_scale_factor = plan.quantization[1].scale;
  header.z_scale_factor = plan.quantization[2].scale;
  header.x_offset = plan.quantization[0].offset;
  header.y_offset = plan.quantization[1].offset;
  header.z_offset = plan.quantization[2].offset;
  header.min_x = plan.fileMin.x;
  header.min_y = plan.fileMin.y;
  header.min_z = plan.fileMin.z;
  header.max_x = plan.fileMax.x;
  header.max_y = plan.fileMax.y;
  header.max_z = plan.fileMax.z;
}

// One LASzip writer on a stream, destroyed with the object.
class LaszipWriter {
 public:
  LaszipWriter() {
    // A failed create leaves the handle null, so Open fails and the destructor does nothing.
    if (laszip_create(&handle_) != 0) handle_ = nullptr;
  }
  ~LaszipWriter() {
    if (!handle_) return;
    // Reached when SaveLasBlocks returns early with the writer still open.
    if (open_) laszip_close_writer(handle_);
    laszip_destroy(handle_);
  }
  LaszipWriter(const LaszipWriter&) = delete;
  LaszipWriter& operator=(const LaszipWriter&) = delete;

  Bool Open(std::ostream& stream, const LasPlan& plan, Bool compress, Int32 year, Int32 dayOfYear) {
    laszip_header_struct* header = nullptr;
    // The header is filled through the library's own header before the writer opens, since opening
    // writes it.
    if (!handle_ || laszip_get_header_pointer(handle_, &header) != 0) return false;
    FillHeader(*header, plan, year, dayOfYear);
    // Asks the library to keep the header's generating-software text.
    if (laszip_preserve_generating_software(handle_, 1) != 0) return false;
    if (compress && laszip_set_chunk_size(handle_, kLazChunkSize) != 0) return false;
    // One point record, filled and written again for every point.
    if (laszip_get_point_pointer(handle_, &point_) != 0) return false;
    // The last argument 0 lets the library write the header at open; compress selects LAZ.
    open_ = laszip_open_writer_stream(handle_, stream, compress ? 1 : 0, 0) == 0;
    return open_;
  }

  // Writes one point at a file position with its 16-bit colour.
  Bool Write(const Vector& filePosition, const LasQuantization& quantization, const laszip_U16 (&rgb)[3],
             Bool synthetic) {
    const std::optional<Int32> x = QuantizeLasCoordinate(filePosition.x, quantization[0]);
    const std::optional<Int32> y = QuantizeLasCoordinate(filePosition.y, quantization[1]);
    const std::optional<Int32> z = QuantizeLasCoordinate(filePosition.z, quantization[2]);
    // A coordinate the quantization cannot hold fails the point, and with it the whole file.
    if (!x || !y || !z) return false;
    point_->X = *x;
    point_->Y = *y;
    point_->Z = *z;
    // Set only for the two corner points.
    point_->synthetic_flag = synthetic ? 1 : 0;
    std::copy(std::begin(rgb), std::end(rgb), point_->rgb);
    return laszip_write_point(handle_) == 0;
  }

  Bool Close() {
    // Cleared first so the destructor does not close a second time.
    open_ = false;
    return laszip_close_writer(handle_) == 0;
  }

 private:
  laszip_POINTER handle_ = nullptr;
  laszip_point_struct* point_ = nullptr;
  Bool open_ = false;
};

// Stops early once the file failed (a full disk): nothing written after that is kept.
Bool WriteBlock(LaszipWriter& writer, const LasPlan& plan, const LasPointBlock& block,
                const ReplacingFile& file, LasFileContents& contents) {
  // Every point of the block counts as offered; only those kept count as written, and the
  // difference decides the corner points.
  contents.offered += block.count;
  for (Int j = 0; j < block.count; ++j) {
    // The file is checked every 65536 points, starting with the first.
    if ((j & 0xFFFF) == 0 && file.Failed()) return false;
    if (!IsWritten(block.positions, block.sizes, j)) continue;
    const laszip_U16 rgb[3] = {ColourChannel(block.colours[j].x), ColourChannel(block.colours[j].y),
                               ColourChannel(block.colours[j].z)};
    if (!writer.Write(ToFileAxes(block.positions[j]), plan.quantization, rgb, false)) return false;
    ++contents.written;
  }
  return true;
}

Bool WritePoints(LaszipWriter& writer, const LasPlan& plan, Int blockCount, const LasBlockSource& source,
                 const ReplacingFile& file, LasFileContents& contents) {
  for (Int b = 0; b < blockCount; ++b) {
    LasPointBlock block;
    // A source that answers false, or a block with points but a null array, stops the file.
    if (!source(b, block) || (block.count > 0 && (!block.positions || !block.colours)) ||
        !WriteBlock(writer, plan, block, file, contents))
      return false;
  }
  return true;
}

// When any point offered was left out, the box minimum and maximum follow as two black synthetic
// points; answers the number of points in the file, or nothing when a point failed or they are too many.
std::optional<laszip_U32> WriteCornerPoints(LaszipWriter& writer, const LasPlan& plan,
                                            const LasFileContents& contents, const Vector& boxMin,
                                            const Vector& boxMax) {
  // Offered 10 and written 8 makes a total of 10 with the corners; when none was written but some
  // were offered, the file holds the two corners alone.
  const Bool corners = contents.written < contents.offered;
  const Int total = contents.written + (corners ? 2 : 0);
  // The header's count field holds 32 bits.
  if (total > 0xFFFFFFFF) return std::nullopt;
  constexpr laszip_U16 kBlack[3] = {0, 0, 0};
  if (corners && (!writer.Write(ToFileAxes(boxMin), plan.quantization, kBlack, true) ||
                  !writer.Write(ToFileAxes(boxMax), plan.quantization, kBlack, true)))
    return std::nullopt;
  return static_cast<laszip_U32>(total);
}

}  // namespace

Bool SaveLasBlocks(const char* path, Int32 compressor, const BoundingBox& writtenBounds, Int blockCount,
                   const LasBlockSource& source, const Vector& boxMin, const Vector& boxMax, Int32 year,
                   Int32 dayOfYear) {
  if (!path || blockCount < 0) return false;
  const std::optional<LasPlan> plan = PlanFile(writtenBounds, boxMin, boxMax);
  if (!plan) return false;

  ReplacingFile file(path);
  if (!file.Open()) return false;
  LaszipWriter writer;
  const Bool compress = compressor == static_cast<Int32>(LasCompressor::kLaz);
  if (!writer.Open(file.Stream(), *plan, compress, year, dayOfYear)) return false;
  LasFileContents contents;
  std::optional<laszip_U32> pointCount;
  // The corner points are written only after every block succeeded; otherwise pointCount stays
  // empty and the file fails.
  if (WritePoints(writer, *plan, blockCount, source, file, contents))
    pointCount = WriteCornerPoints(writer, *plan, contents, boxMin, boxMax);
  // The file's stream never fails the library, so that it always closes and frees its coder.
  if (!writer.Close() || !pointCount) return false;
  // Patched after the writer closed, into the header the library wrote with a count of 0.
  SetPointCount(file.Stream(), *pointCount);
  // Only now does the target file get replaced.
  return file.Commit();
}

Bool SaveLasFile(const char* path, Int32 compressor, const Vector* positions, const Vector32* colours,
                 const Float32* sizes, Int count, const Vector& boxMin, const Vector& boxMax, Int32 year,
                 Int32 dayOfYear) {
  if (!path || count < 0 || (count > 0 && (!positions || !colours))) return false;
  BoundingBox writtenBounds;
  // Bounds only of the points that will be written, in file axes, as PlanFile expects.
  for (Int j = 0; j < count; ++j)
    if (IsWritten(positions, sizes, j)) writtenBounds.Grow(ToFileAxes(positions[j]));
  const LasPointBlock whole{positions, colours, sizes, count};
  return SaveLasBlocks(
      path, compressor, writtenBounds, 1,
      [&whole](Int, LasPointBlock& block) {
        // The same whole array is the single block, index 0.
        block = whole;
        return true;
      },
      boxMin, boxMax, year, dayOfYear);
}
