// Writing points to a LAS 1.2 or LAZ file (point format 2: coordinates and RGB) through LASzip.
#pragma once

#include <functional>

#include "c4d.h"
#include "geometry/bounding_box.h"

enum class LasCompressor : Int32 { kNone = 0, kLaz = 2 };

// Points whose size factor lies below this are hidden and left out.
inline constexpr Float32 kLasHiddenSize = 1e-10f;

// Writes the points to `path` (host axes: file x, y, z = host x, z, y) with their sRGB colours (0 to
// 1). A point with a size factor below kLasHiddenSize (or a coordinate that is no number) is left out;
// when any was, the box minimum and maximum follow as two black synthetic points. The header records
// the box grown by every written point, with a scale and offset that hold them all in 32 bits, and the
// given creation year and day. True only when the whole file was written: it is made beside the
// target and moved over it at the end, so a failure leaves no partial file behind.
Bool SaveLasFile(const char* path, Int32 compressor, const Vector* positions, const Vector32* colours,
                 const Float32* sizes, Int count, const Vector& boxMin, const Vector& boxMax, Int32 year,
                 Int32 dayOfYear);

// One block of points to write: positions in host space, sRGB colours, size factors (or nullptr).
struct LasPointBlock {
  const Vector* positions = nullptr;
  const Vector32* colours = nullptr;
  const Float32* sizes = nullptr;
  Int count = 0;
};

// What a file made of blocks held once written: the points offered and the points written.
struct LasFileContents {
  Int offered = 0;
  Int written = 0;
};

// Hands out block `index` (in order, from 0); false when it cannot.
using LasBlockSource = std::function<Bool(Int index, LasPointBlock& block)>;

// As SaveLasFile, with the points in blocks: the writer asks for every block once, in order, and keeps
// none of them. writtenBounds (file axes) must hold every written position outside the box; the
// header's point count is set once the last block is written.
Bool SaveLasBlocks(const char* path, Int32 compressor, const BoundingBox& writtenBounds, Int blockCount,
                   const LasBlockSource& source, const Vector& boxMin, const Vector& boxMax, Int32 year,
                   Int32 dayOfYear);
