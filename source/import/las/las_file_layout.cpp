#include "import/las/las_file_layout.h"

#include <array>
#include <cstring>

namespace {

// A compressed point takes a few bytes in real files; the estimate of what a compressed file holds
// allows four points per byte of point data.
constexpr UInt64 kCompressedPointsPerByte = 4;

constexpr UInt16 kLaszipRecordId = 22204;
constexpr char kLaszipUserId[] = "laszip encoded";

template <typename T>
T ReadLittleEndian(const UChar* bytes) {
  T value{};
  std::memcpy(&value, bytes, sizeof(T));  // the supported platforms are little-endian
  return value;
}

Bool IsLaszipRecord(const UChar* vlrHeader) {
  char userId[17] = {};
  std::memcpy(userId, vlrHeader + 2, 16);
  return ReadLittleEndian<UInt16>(vlrHeader + 18) == kLaszipRecordId &&
         std::strcmp(userId, kLaszipUserId) == 0;
}

void ReadChunking(ByteSource& source, UInt64 dataPosition, UInt16 dataLength, LasFileLayout& layout) {
  std::array<UChar, 16> data{};
  if (dataLength < data.size() || source.ReadAt(dataPosition, data.data(), data.size()) != data.size())
    return;
  layout.compressor = ReadLittleEndian<UInt16>(data.data());
  layout.chunkSize = ReadLittleEndian<UInt32>(data.data() + 12);
}

// Walks the variable-length records as far as they lie whole before the point data.
void WalkVariableLengthRecords(ByteSource& source, LasFileLayout& layout) {
  UInt64 position = layout.headerSize;
  for (UInt32 i = 0; i < layout.declaredVlrCount; ++i) {
    std::array<UChar, kLasVlrHeaderSize> header{};
    if (position + kLasVlrHeaderSize > layout.pointDataOffset ||
        source.ReadAt(position, header.data(), header.size()) != header.size())
      return;
    const UInt16 dataLength = ReadLittleEndian<UInt16>(header.data() + 20);
    const UInt64 end = position + kLasVlrHeaderSize + dataLength;
    if (end > layout.pointDataOffset) return;
    if (IsLaszipRecord(header.data())) ReadChunking(source, position + kLasVlrHeaderSize, dataLength, layout);
    layout.fittingVlrCount = i + 1;
    position = end;
  }
}

}  // namespace

std::optional<LasFileLayout> ParseLasFileLayout(ByteSource& source) {
  std::array<UChar, 375> header{};
  const UInt64 got = source.ReadAt(0, header.data(), header.size());
  if (got < kLasMinimumHeaderSize || std::memcmp(header.data(), "LASF", 4) != 0) return std::nullopt;
  LasFileLayout layout;
  layout.fileSize = source.Size();
  layout.headerSize = ReadLittleEndian<UInt16>(&header[94]);
  layout.pointDataOffset = ReadLittleEndian<UInt32>(&header[96]);
  layout.declaredVlrCount = ReadLittleEndian<UInt32>(&header[kLasVlrCountOffset]);
  const UChar format = header[104];
  layout.compressed = (format & 0xC0) != 0;
  layout.pointFormat = static_cast<UChar>(format & 0x3F);
  layout.recordLength = ReadLittleEndian<UInt16>(&header[105]);
  layout.headerPointCount = ReadLittleEndian<UInt32>(&header[107]);
  const Bool hasLargeCount = header[25] >= 4 && layout.headerSize >= 375 && got >= 375;
  if (layout.headerPointCount == 0 && hasLargeCount)
    layout.headerPointCount = ReadLittleEndian<UInt64>(&header[247]);
  WalkVariableLengthRecords(source, layout);
  return layout;
}

Bool HasFixedChunks(const LasFileLayout& layout) {
  return layout.compressed && (layout.compressor == 2 || layout.compressor == 3) && layout.chunkSize > 0 &&
         layout.chunkSize != kLazVariableChunkSize;
}

UInt64 PointsTheFileCanHold(const LasFileLayout& layout) {
  if (layout.pointDataOffset >= layout.fileSize) return 0;
  const UInt64 bytes = layout.fileSize - layout.pointDataOffset;
  if (layout.compressed) return bytes * kCompressedPointsPerByte;
  return layout.recordLength == 0 ? 0 : bytes / layout.recordLength;
}
