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
constexpr laszip_U16 kHeaderSize = 227;
constexpr laszip_U8 kPointFormat = 2;
constexpr laszip_U16 kPointRecordLength = 26;
constexpr laszip_U32 kLazChunkSize = 50000;

Vector ToFileAxes(const Vector& host) {
  return {host.x, host.z, host.y};
}

Bool IsWritten(const Vector* positions, const Float32* sizes, Int j) {
  return (!sizes || sizes[j] >= kLasHiddenSize) && IsFinite(positions[j]);
}

laszip_U16 ColourChannel(Float32 value) {
  const Float32 unit = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
  return static_cast<laszip_U16>(unit * 65535.0f);
}

void CopyText(laszip_CHAR (&field)[32], const char* text) {
  std::memset(field, 0, sizeof(field));
  std::strncpy(field, text, sizeof(field));
}

// What the header records: how many points, the box in file axes and the quantization.
struct LasPlan {
  laszip_U32 pointCount = 0;
  Bool cornerPoints = false;
  Vector fileMin, fileMax;
  LasQuantization quantization;
};

std::optional<LasPlan> PlanFile(const LasFileContents& contents, const Vector& boxMin, const Vector& boxMax) {
  BoundingBox bounds = contents.writtenBounds;
  bounds.Grow(ToFileAxes(boxMin));
  bounds.Grow(ToFileAxes(boxMax));
  LasPlan plan;
  plan.cornerPoints = contents.written < contents.offered;
  const Int total = contents.written + (plan.cornerPoints ? 2 : 0);
  if (total > 0xFFFFFFFF || !IsFinite(bounds.min) || !IsFinite(bounds.max)) return std::nullopt;
  plan.pointCount = static_cast<laszip_U32>(total);
  plan.fileMin = bounds.min;
  plan.fileMax = bounds.max;
  const std::optional<LasQuantization> quantization = ChooseLasQuantization(bounds.min, bounds.max);
  if (!quantization) return std::nullopt;
  plan.quantization = *quantization;
  return plan;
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
  header.number_of_point_records = plan.pointCount;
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
    if (laszip_create(&handle_) != 0) handle_ = nullptr;
  }
  ~LaszipWriter() {
    if (!handle_) return;
    if (open_) laszip_close_writer(handle_);
    laszip_destroy(handle_);
  }
  LaszipWriter(const LaszipWriter&) = delete;
  LaszipWriter& operator=(const LaszipWriter&) = delete;

  Bool Open(std::ostream& stream, const LasPlan& plan, Bool compress, Int32 year, Int32 dayOfYear) {
    laszip_header_struct* header = nullptr;
    if (!handle_ || laszip_get_header_pointer(handle_, &header) != 0) return false;
    FillHeader(*header, plan, year, dayOfYear);
    if (laszip_preserve_generating_software(handle_, 1) != 0) return false;
    if (compress && laszip_set_chunk_size(handle_, kLazChunkSize) != 0) return false;
    if (laszip_get_point_pointer(handle_, &point_) != 0) return false;
    open_ = laszip_open_writer_stream(handle_, stream, compress ? 1 : 0, 0) == 0;
    return open_;
  }

  // Writes one point at a file position with its 16-bit colour.
  Bool Write(const Vector& filePosition, const LasQuantization& quantization, const laszip_U16 (&rgb)[3],
             Bool synthetic) {
    const std::optional<Int32> x = QuantizeLasCoordinate(filePosition.x, quantization[0]);
    const std::optional<Int32> y = QuantizeLasCoordinate(filePosition.y, quantization[1]);
    const std::optional<Int32> z = QuantizeLasCoordinate(filePosition.z, quantization[2]);
    if (!x || !y || !z) return false;
    point_->X = *x;
    point_->Y = *y;
    point_->Z = *z;
    point_->synthetic_flag = synthetic ? 1 : 0;
    std::copy(std::begin(rgb), std::end(rgb), point_->rgb);
    return laszip_write_point(handle_) == 0;
  }

  Bool Close() {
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
                const ReplacingFile& file) {
  for (Int j = 0; j < block.count; ++j) {
    if ((j & 0xFFFF) == 0 && file.Failed()) return false;
    if (!IsWritten(block.positions, block.sizes, j)) continue;
    const laszip_U16 rgb[3] = {ColourChannel(block.colours[j].x), ColourChannel(block.colours[j].y),
                               ColourChannel(block.colours[j].z)};
    if (!writer.Write(ToFileAxes(block.positions[j]), plan.quantization, rgb, false)) return false;
  }
  return true;
}

Bool WritePoints(LaszipWriter& writer, const LasPlan& plan, Int blockCount, const LasBlockSource& source,
                 const ReplacingFile& file) {
  for (Int b = 0; b < blockCount; ++b) {
    LasPointBlock block;
    if (!source(b, block) || (block.count > 0 && (!block.positions || !block.colours)) ||
        !WriteBlock(writer, plan, block, file))
      return false;
  }
  return true;
}

}  // namespace

void LasFileContents::Merge(const LasFileContents& other) {
  offered += other.offered;
  written += other.written;
  writtenBounds.Grow(other.writtenBounds);
}

void TallyLasBlock(const LasPointBlock& block, LasFileContents& contents) {
  contents.offered += block.count;
  for (Int j = 0; j < block.count; ++j) {
    if (!IsWritten(block.positions, block.sizes, j)) continue;
    contents.writtenBounds.Grow(ToFileAxes(block.positions[j]));
    ++contents.written;
  }
}

Bool SaveLasBlocks(const char* path, Int32 compressor, const LasFileContents& contents, Int blockCount,
                   const LasBlockSource& source, const Vector& boxMin, const Vector& boxMax, Int32 year,
                   Int32 dayOfYear) {
  if (!path || blockCount < 0) return false;
  const std::optional<LasPlan> plan = PlanFile(contents, boxMin, boxMax);
  if (!plan) return false;

  ReplacingFile file(path);
  if (!file.Open()) return false;
  LaszipWriter writer;
  const Bool compress = compressor == static_cast<Int32>(LasCompressor::kLaz);
  if (!writer.Open(file.Stream(), *plan, compress, year, dayOfYear)) return false;
  constexpr laszip_U16 kBlack[3] = {0, 0, 0};
  const Bool pointsWritten =
      WritePoints(writer, *plan, blockCount, source, file) &&
      (!plan->cornerPoints || (writer.Write(ToFileAxes(boxMin), plan->quantization, kBlack, true) &&
                               writer.Write(ToFileAxes(boxMax), plan->quantization, kBlack, true)));
  // The file's stream never fails the library, so that it always closes and frees its coder.
  return writer.Close() && pointsWritten && file.Commit();
}

Bool SaveLasFile(const char* path, Int32 compressor, const Vector* positions, const Vector32* colours,
                 const Float32* sizes, Int count, const Vector& boxMin, const Vector& boxMax, Int32 year,
                 Int32 dayOfYear) {
  if (!path || count < 0 || (count > 0 && (!positions || !colours))) return false;
  const LasPointBlock whole{positions, colours, sizes, count};
  LasFileContents contents;
  TallyLasBlock(whole, contents);
  return SaveLasBlocks(
      path, compressor, contents, 1,
      [&whole](Int, LasPointBlock& block) {
        block = whole;
        return true;
      },
      boxMin, boxMax, year, dayOfYear);
}
