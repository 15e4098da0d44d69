// What the importer learns from a LAS or LAZ file's own bytes before the library reads it: where the
// points lie, how many the file can hold and how a compressed file is chunked. The library is then
// handed a corrected view of the header where the file contradicts itself (a variable-length record
// count larger than the records that fit before the points), so that it never sizes anything by a
// number the file cannot back.
#pragma once

#include <cstdint>
#include <optional>

#include "c4d.h"

struct LasFileLayout {
  UInt64 fileSize = 0;
  UInt16 headerSize = 0;
  UInt32 pointDataOffset = 0;
  UInt32 declaredVlrCount = 0;
  // The variable-length records that lie whole between the header and the point data.
  UInt32 fittingVlrCount = 0;
  UChar pointFormat = 0;  // without the compression bits
  UInt16 recordLength = 0;
  Bool compressed = false;
  UInt64 headerPointCount = 0;  // the legacy count, or the LAS 1.4 count when that is 0
  // From the "laszip encoded" record of a compressed file: the compressor (2 and 3 are chunked) and
  // the number of points in each chunk (0xFFFFFFFF: chunks of varying size).
  UInt16 compressor = 0;
  UInt32 chunkSize = 0;
  // The "laszip encoded" record names a compressor, coder or item that the library refuses (it would
  // also leak a little memory on refusing it).
  Bool unsupportedCompression = false;
  // Whether a chunked file's chunk table lies where the file says, with a chunk count its bytes can
  // back. Without it the library can read chunks of a fixed size only one after the other, and
  // chunks of varying size not at all.
  Bool chunkTableUsable = false;
  UInt64 chunkTablePosition = 0;  // where a usable chunk table lies
  UInt32 tabledChunks = 0;        // and the number of chunks it lists
  // The number of layer sizes that head every chunk of a file compressed in layers (LAS 1.4 points);
  // 0 for other files.
  UInt32 chunkLayerCount = 0;
};

// Where the chunk table's position is stored: the first 8 bytes of the point data.
inline constexpr UInt64 kChunkTablePositionBytes = 8;

// Byte positions in the public header.
inline constexpr UInt32 kLasVlrCountOffset = 100;
inline constexpr UInt32 kLasMinimumHeaderSize = 227;
inline constexpr UInt32 kLasVlrHeaderSize = 54;
inline constexpr UInt32 kLazVariableChunkSize = 0xFFFFFFFFu;

// Random access to a file's bytes: reads up to n bytes at a position and answers how many it read.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual UInt64 Size() const = 0;
  virtual UInt64 ReadAt(UInt64 position, void* dest, UInt64 n) = 0;
};

// Reads the layout from the header and the variable-length record headers. Nothing when the file
// does not start with a LAS header.
std::optional<LasFileLayout> ParseLasFileLayout(ByteSource& source);

// Whether the file is compressed in chunks.
Bool IsChunked(const LasFileLayout& layout);
// Whether the file can be split into independently decodable runs of whole chunks.
Bool HasFixedChunks(const LasFileLayout& layout);

// The most point records that the file's bytes can hold: exact for an uncompressed file; for a
// compressed one an estimate that real files stay below (the reader grows its array beyond it only
// as points actually arrive).
UInt64 PointsTheFileCanHold(const LasFileLayout& layout);
