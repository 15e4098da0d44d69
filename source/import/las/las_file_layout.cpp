#include "import/las/las_file_layout.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

// A compressed point takes a few bytes in real files; the estimate of what a compressed file holds
// allows one point per byte of point data.
constexpr UInt64 kCompressedPointsPerByte = 1;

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

// Item types of the compressed point and the sizes and highest versions the library takes of them.
struct CompressedItem {
  UInt16 type;
  UInt16 size;
  UInt16 highestVersion;
};
constexpr CompressedItem kKnownItems[] = {
    {6, 20, 2},   // POINT10
    {7, 8, 2},    // GPSTIME11
    {8, 6, 2},    // RGB12
    {9, 29, 1},   // WAVEPACKET13
    {10, 30, 4},  // POINT14
    {11, 6, 4},   // RGB14
    {12, 8, 4},   // RGBNIR14
    {13, 29, 4},  // WAVEPACKET14
};
constexpr UInt16 kHighestItemType = 14;  // BYTE14
constexpr UInt16 kHighestCompressor = 3;
constexpr UInt16 kLayeredCompressor = 3;
constexpr UInt32 kCompressionHeadBytes = 34;
constexpr UInt32 kCompressionItemBytes = 6;

// The layers an item of a layered compression stores per chunk; 0 for items compressed point by point.
UInt32 LayersOfItem(UInt16 type, UInt16 size) {
  switch (type) {
    case 10:  // POINT14: returns and XY, Z, classification, flags, intensity, scan angle, user data,
              // point source, GPS time
      return 9;
    case 11:  // RGB14
    case 13:  // WAVEPACKET14
      return 1;
    case 12:  // RGBNIR14
      return 2;
    case 14:  // BYTE14: one layer per byte
      return size;
    default:
      return 0;
  }
}

Bool IsRefusedItem(const UChar* item) {
  const UInt16 type = ReadLittleEndian<UInt16>(item);
  const UInt16 size = ReadLittleEndian<UInt16>(item + 2);
  const UInt16 version = ReadLittleEndian<UInt16>(item + 4);
  if (type > kHighestItemType) return true;
  for (const CompressedItem& known : kKnownItems)
    if (known.type == type) return size != known.size || version > known.highestVersion;
  return false;
}

// Reads the compression record: its compressor, coder, chunk size and items. Only what the library
// certainly refuses is marked, and a record whose length is not that of the items it counts: the
// library reads the counted items from the file without looking at the record's length, so that items
// beyond the record come out of the bytes after it (and a count that runs past the file's end has it
// free a pointer it never set).
void ReadCompression(ByteSource& source, UInt64 dataPosition, UInt16 dataLength, LasFileLayout& layout) {
  std::vector<UChar> data(dataLength);
  if (dataLength < kCompressionHeadBytes ||
      source.ReadAt(dataPosition, data.data(), dataLength) != dataLength)
    return;
  layout.compressor = ReadLittleEndian<UInt16>(data.data());
  const UInt16 coder = ReadLittleEndian<UInt16>(data.data() + 2);
  layout.chunkSize = ReadLittleEndian<UInt32>(data.data() + 12);
  const UInt16 itemCount = ReadLittleEndian<UInt16>(data.data() + 32);
  Bool refused = layout.compressor > kHighestCompressor || coder != 0 ||
                 dataLength != kCompressionHeadBytes + UInt32(itemCount) * kCompressionItemBytes;
  Bool layered = layout.compressor == kLayeredCompressor && itemCount > 0;
  UInt32 layers = 0;
  for (UInt32 i = 0; i < itemCount && !refused; ++i) {
    const UChar* item = data.data() + kCompressionHeadBytes + i * kCompressionItemBytes;
    refused = IsRefusedItem(item);
    const UInt32 itemLayers =
        LayersOfItem(ReadLittleEndian<UInt16>(item), ReadLittleEndian<UInt16>(item + 2));
    layered = layered && itemLayers > 0;
    layers += itemLayers;
  }
  layout.unsupportedCompression = refused;
  layout.chunkLayerCount = layered ? layers : 0;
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
    if (IsLaszipRecord(header.data()))
      ReadCompression(source, position + kLasVlrHeaderSize, dataLength, layout);
    layout.fittingVlrCount = i + 1;
    position = end;
  }
}

// Checks the chunk table the way the library reads it: its position is stored before the chunks (or,
// stored as -1, in the file's last 8 bytes), it starts with version 0 and the number of chunks, and
// every chunk takes at least one byte. Chunks of a fixed size must be as many as the points need: the
// library seeks past the chunks a table lists by the last one it lists, and a table of none had it
// seek by a position from before the table and decode garbage.
void InspectChunkTable(ByteSource& source, LasFileLayout& layout) {
  const UInt64 chunksStart = UInt64(layout.pointDataOffset) + kChunkTablePositionBytes;
  Int64 position = 0;
  if (source.ReadAt(layout.pointDataOffset, &position, sizeof position) != sizeof position) return;
  if (position == -1 && layout.fileSize >= sizeof position &&
      source.ReadAt(layout.fileSize - sizeof position, &position, sizeof position) != sizeof position)
    return;
  if (position < 0 || UInt64(position) < chunksStart) return;
  std::array<UInt32, 2> head{};  // version, number of chunks
  if (source.ReadAt(UInt64(position), head.data(), sizeof head) != sizeof head) return;
  const UInt64 chunkSize = layout.chunkSize;
  const Bool listsThePointsChunks = !HasFixedChunks(layout) || layout.headerPointCount == 0 ||
                                    head[1] == (layout.headerPointCount + chunkSize - 1) / chunkSize;
  layout.chunkTableUsable = head[0] == 0 && head[1] <= UInt64(position) - chunksStart && listsThePointsChunks;
  if (!layout.chunkTableUsable) return;
  layout.chunkTablePosition = UInt64(position);
  layout.tabledChunks = head[1];
}

// The bytes a record of each point format takes at least (more are extra bytes).
constexpr UInt16 kSmallestRecordLengths[] = {20, 28, 26, 34, 57, 63, 30, 36, 38, 59, 67};
constexpr UChar kHighestPointFormat = 10;

// The library refuses a point format it does not know only after it has allocated for it (and leaks
// that), and it reads records shorter than their format as if they had the format's length, so that
// every point comes out of the wrong bytes.
Bool RecordsFitTheirFormat(UChar pointFormat, UInt16 recordLength) {
  return pointFormat <= kHighestPointFormat && recordLength >= kSmallestRecordLengths[pointFormat];
}

// The header size each version of the format has at least.
UInt32 SmallestHeaderSize(UChar minorVersion) {
  if (minorVersion >= 4) return 375;
  return minorVersion == 3 ? 235 : kLasMinimumHeaderSize;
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
  // The library sizes the bytes between the header and the points by these differences, without
  // looking at their sign or at the file's size.
  if (layout.headerSize < SmallestHeaderSize(header[25]) || layout.pointDataOffset < layout.headerSize ||
      layout.pointDataOffset > layout.fileSize)
    return std::nullopt;
  if (!RecordsFitTheirFormat(layout.pointFormat, layout.recordLength)) return std::nullopt;
  const Bool hasLargeCount = header[25] >= 4 && layout.headerSize >= 375 && got >= 375;
  if (layout.headerPointCount == 0 && hasLargeCount)
    layout.headerPointCount = ReadLittleEndian<UInt64>(&header[247]);
  WalkVariableLengthRecords(source, layout);
  if (IsChunked(layout)) InspectChunkTable(source, layout);
  return layout;
}

Bool IsChunked(const LasFileLayout& layout) {
  return layout.compressed && (layout.compressor == 2 || layout.compressor == 3);
}

Bool HasFixedChunks(const LasFileLayout& layout) {
  return IsChunked(layout) && layout.chunkSize > 0 && layout.chunkSize != kLazVariableChunkSize;
}

UInt64 PointsTheFileCanHold(const LasFileLayout& layout) {
  if (layout.pointDataOffset >= layout.fileSize) return 0;
  const UInt64 bytes = layout.fileSize - layout.pointDataOffset;
  if (layout.compressed) return bytes * kCompressedPointsPerByte;
  return layout.recordLength == 0 ? 0 : bytes / layout.recordLength;
}
