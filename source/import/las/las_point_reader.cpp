#include "import/las/las_point_reader.h"

#include <laszip/laszip_api.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr char kProjectionUserId[] = "LASF_Projection";
constexpr UInt16 kGeoKeyDirectoryRecordId = 34735;

Bool FormatHasRgb(UChar format) {
  return format == 2 || format == 3 || format == 5 || format == 7 || format == 8 || format == 10;
}

constexpr laszip_U32 kLayersRead =
    laszip_DECOMPRESS_SELECTIVE_CHANNEL_RETURNS_XY | laszip_DECOMPRESS_SELECTIVE_Z |
    laszip_DECOMPRESS_SELECTIVE_CLASSIFICATION | laszip_DECOMPRESS_SELECTIVE_FLAGS |
    laszip_DECOMPRESS_SELECTIVE_INTENSITY | laszip_DECOMPRESS_SELECTIVE_RGB;

// Chunks start after the 8 bytes that hold the chunk table's position.
UInt64 FirstChunkPosition(const LasFileLayout& layout) {
  return UInt64(layout.pointDataOffset) + kChunkTablePositionBytes;
}

// A layer's first four bytes are its arithmetic decoder's starting value, which a coder always writes
// below the starting interval of 0xFFFFFFFF. The library does not check it: a layer that starts with
// four 0xFF bytes leaves its decoder with a value beyond its interval, and the next symbol it decodes
// through a lookup table indexes far past the table. Shorter layers only run out of bytes.
Bool LayerCanStartADecoder(ByteSource& source, UInt64 position, UInt64 size) {
  UInt32 start = 0;
  if (size < sizeof start || source.ReadAt(position, &start, sizeof start) != sizeof start) return true;
  return start != 0xFFFFFFFFu;
}

Bool IsGeoKeyDirectory(const laszip_vlr_struct& vlr) {
  return vlr.record_id == kGeoKeyDirectoryRecordId &&
         std::strncmp(vlr.user_id, kProjectionUserId, sizeof vlr.user_id) == 0;
}

}  // namespace

LasPointReader::LasPointReader(Int64 bufferBytes) : input_(bufferBytes) {}

LasPointReader::~LasPointReader() {
  if (!library_) return;
  if (opened_) laszip_close_reader(library_);
  laszip_destroy(library_);
}

Bool LasPointReader::Open(const Char* path) {
  if (library_) return false;
  openFailure_ = OpenFailure::kCannotOpen;
  if (!input_.Open(path)) return false;
  openFailure_ = OpenFailure::kNotLas;
  const std::optional<LasFileLayout> layout = ParseLasFileLayout(input_);
  if (!layout) return false;
  layout_ = *layout;
  openFailure_ = OpenFailure::kDamaged;
  if (layout_.unsupportedCompression) return false;
  if (!(layout_.chunkLayerCount > 0 ? CheckLayeredChunks() : PresentUsableChunkTable())) return false;
  // The library would size its record list by the declared count before it reads a single record.
  if (layout_.fittingVlrCount < layout_.declaredVlrCount &&
      !input_.Overlay(kLasVlrCountOffset, layout_.fittingVlrCount))
    return false;
  if (laszip_create(&library_) != 0) {
    library_ = nullptr;
    return false;
  }
  // Of a file compressed in layers only the layers the importer reads are decoded.
  if (laszip_decompress_selective(library_, kLayersRead) != 0) return false;
  // The library reads through the importer's buffer: its own file reading takes a compressed file's
  // bytes one at a time with the C library's locked calls, which cost several times more once the
  // process runs other threads (as the host always does).
  laszip_BOOL compressed = 0;
  if (laszip_open_reader_stream(library_, stream_, &compressed) != 0) return false;
  opened_ = true;
  laszip_header_struct* header = nullptr;
  laszip_point_struct* point = nullptr;
  if (laszip_get_header_pointer(library_, &header) != 0 || laszip_get_point_pointer(library_, &point) != 0)
    return false;
  point_ = point;
  pointCount_ = header->number_of_point_records != 0 ? header->number_of_point_records
                                                     : header->extended_number_of_point_records;
  hasRgb_ = FormatHasRgb(header->point_data_format);
  scale_ = {header->x_scale_factor, header->y_scale_factor, header->z_scale_factor};
  offset_ = {header->x_offset, header->y_offset, header->z_offset};
  FindGeoKeyDirectory();
  openFailure_ = OpenFailure::kNone;
  return true;
}

Bool LasPointReader::PresentUsableChunkTable() {
  if (!IsChunked(layout_) || layout_.chunkTableUsable) return true;
  // Chunks of varying size cannot be read without the table; the library would read through nothing.
  if (!HasFixedChunks(layout_)) return false;
  // A position that points at the chunks' start tells the library the table was never written, so it
  // reads the chunks in order instead of sizing a table by garbage.
  return input_.Overlay(layout_.pointDataOffset, layout_.pointDataOffset) &&
         input_.Overlay(UInt64(layout_.pointDataOffset) + 4, 0);
}

void LasPointReader::FindGeoKeyDirectory() {
  laszip_header_struct* header = nullptr;
  if (laszip_get_header_pointer(library_, &header) != 0 || !header->vlrs) return;
  for (UInt32 i = 0; i < header->number_of_variable_length_records; ++i) {
    const laszip_vlr_struct& vlr = header->vlrs[i];
    if (!IsGeoKeyDirectory(vlr)) continue;
    if (vlr.data) {
      geoKeys_.resize(vlr.record_length_after_header / sizeof(UInt16));
      std::memcpy(geoKeys_.data(), vlr.data, geoKeys_.size() * sizeof(UInt16));
    }
    return;
  }
}

const LasFileLayout& LasPointReader::GetLayout() const {
  return layout_;
}

UInt64 LasPointReader::GetPointCount() const {
  return pointCount_;
}

std::span<const UInt16> LasPointReader::GetGeoKeyDirectory() const {
  return geoKeys_;
}

// A chunk of a file compressed in layers starts with its first point as stored, the number of its
// points and the byte size of each layer, and the chunks follow one another up to the chunk table.
// The library allocates each layer at its size before it reads it, and it trusts the chunk table; a
// damaged table leaves it reading chunk heads out of the table's bytes. So the heads are walked first:
// a layer size that runs past the chunks' end is shown to the library cut to what is left (and a file
// of chunks of a fixed size is read only up to that chunk); a chunk with a layer no decoder can start
// on is shown with an empty first layer, which the library refuses at the chunk's first point, so the
// read ends with the points before it; a table that does not list the chunks the walk found is not
// shown to the library: chunks of a fixed size are then read one after the other, and a file of
// chunks of varying size, which cannot be read without its table, is refused.
Bool LasPointReader::CheckLayeredChunks() {
  const UInt64 chunksEnd = layout_.chunkTableUsable ? layout_.chunkTablePosition : input_.Size();
  std::vector<UInt32> head(1 + layout_.chunkLayerCount);
  const UInt64 headBytes = head.size() * sizeof(UInt32);
  UInt64 position = FirstChunkPosition(layout_);
  UInt64 chunks = 0;
  UInt64 points = 0;
  Bool whole = true;
  for (; whole && position + layout_.recordLength + headBytes <= chunksEnd; ++chunks) {
    const UInt64 headAt = position + layout_.recordLength;
    if (input_.ReadAt(headAt, head.data(), headBytes) != headBytes) break;
    position = headAt + headBytes;
    points += head[0];
    Bool decodable = true;
    for (size_t i = 1; i < head.size() && whole; ++i) {
      decodable = decodable &&
                  LayerCanStartADecoder(input_, position, std::min<UInt64>(head[i], chunksEnd - position));
      if (head[i] <= chunksEnd - position) {
        position += head[i];
        continue;
      }
      whole = false;
      if (HasFixedChunks(layout_)) pointsBeforeDamage_ = chunks * layout_.chunkSize;
      // This layer and the ones after it lie beyond the chunks.
      for (size_t k = i; k < head.size(); ++k)
        if (!input_.Overlay(headAt + k * sizeof(UInt32),
                            k == i ? static_cast<UInt32>(chunksEnd - position) : 0))
          return false;
    }
    if (!decodable && !input_.Overlay(headAt + sizeof(UInt32), 0)) return false;
  }
  const Bool tableListsTheChunks = layout_.chunkTableUsable && whole && position == chunksEnd &&
                                   chunks == layout_.tabledChunks && points == layout_.headerPointCount;
  if (tableListsTheChunks) return true;
  layout_.chunkTableUsable = false;
  return PresentUsableChunkTable();
}

Bool LasPointReader::ReadPoint(LasPoint& out) {
  if (!opened_ || nextPoint_ >= pointsBeforeDamage_ || laszip_read_point(library_) != 0) return false;
  ++nextPoint_;
  const auto& p = *static_cast<const laszip_point_struct*>(point_);
  out.x = p.X * scale_.x + offset_.x;
  out.y = p.Y * scale_.y + offset_.y;
  out.z = p.Z * scale_.z + offset_.z;
  // For the extended formats the library presents the class in the legacy fields (0 for classes
  // above 31), with the synthetic flag. Withheld points are points like any other here: the flag
  // only asks other processing to pass them over, and it is no deletion mark.
  out.classification = p.classification;
  out.synthetic = p.synthetic_flag != 0;
  out.scanDirection = p.scan_direction_flag != 0;
  out.intensity = p.intensity;
  out.hasRgb = hasRgb_;
  out.r = p.rgb[0];
  out.g = p.rgb[1];
  out.b = p.rgb[2];
  return true;
}

// The library seeks to a point by seeking to a chunk its table lists and decoding the points before
// the target from there, and it decodes on after a read failed, with a decoder the failure left broken
// (a division by zero, reads past its tables). So it is only asked for the first point of a chunk its
// usable table lists.
Bool LasPointReader::SeekPoint(UInt64 index) {
  const Bool startsAListedChunk = HasFixedChunks(layout_) && layout_.chunkTableUsable &&
                                  index % layout_.chunkSize == 0 &&
                                  index / layout_.chunkSize < layout_.tabledChunks;
  if (!opened_ || !startsAListedChunk || index > static_cast<UInt64>(INT64_MAX) ||
      laszip_seek_point(library_, static_cast<laszip_I64>(index)) != 0)
    return false;
  nextPoint_ = index;
  return true;
}
