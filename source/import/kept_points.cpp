/*
 * Manages the growable arrays of KeptPoints. Allocate sets the limit and the first capacity,
 * Reserve grows through Grow and Resize, MoveDown packs points toward the front, ScaleColours
 * rescales channels in place, and ReleaseInto hands the layer arrays to a LayerBuildRecord. The
 * records form uses only records_, while the layer form uses three arrays indexed alike.
 */
#include "import/kept_points.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "maxon/parallelfor.h"

namespace {

constexpr Int64 kPointsPerScalePiece = Int64(1) << 16;

template <typename T>
Bool ResizeArray(T*& array, Int64 count) {
  // The array pointer is replaced only when ReallocMem returned a block, so on failure it still
  // points at the old one.
  T* const resized = ReallocMem(array, count);
  if (!resized) return false;
  array = resized;
  return true;
}

template <typename T>
void MoveElements(T* array, Int64 to, Int64 from, Int64 count) {
  std::memmove(static_cast<void*>(array + to), array + from, static_cast<size_t>(count) * sizeof(T));
}

}  // namespace

Bool KeptPoints::Allocate(Int64 capacity, Int64 limit) {
  limit_ = limit;
  // A capacity of 0 or less still gets one slot, so HasArrays turns true; a capacity above the
  // limit is cut to it.
  return Resize(std::max<Int64>(std::min(capacity, limit_), 1));
}

Bool KeptPoints::Grow() {
  if (capacity_ >= limit_) return false;
  // From 1000 points the step is max(500, 1024) = 1024, giving 2024; from 10000 it is 5000, giving
  // 15000. Both are cut to the limit.
  return Resize(std::min(limit_, capacity_ + std::max<Int64>(capacity_ / 2, 1024)));
}

// An array that could not be resized keeps its size, and the capacity stays that of the smallest.
Bool KeptPoints::Resize(Int64 capacity) {
  if (form_ == Form::kRecords) {
    if (!ResizeArray(records_, capacity)) return false;
  } else if (!ResizeArray(positions_, capacity) || !ResizeArray(colours_, capacity) ||
             !ResizeArray(words_, capacity)) {
    return false;
  }
  capacity_ = capacity;
  return true;
}

void KeptPoints::Free() {
  DeleteMem(records_);
  DeleteMem(positions_);
  DeleteMem(colours_);
  DeleteMem(words_);
  capacity_ = 0;
}

void KeptPoints::MoveDown(Int64 to, Int64 from, Int64 count) {
  if (count <= 0 || to == from) return;
  if (form_ == Form::kRecords) {
    MoveElements(records_, to, from, count);
    return;
  }
  MoveElements(positions_, to, from, count);
  MoveElements(colours_, to, from, count);
  MoveElements(words_, to, from, count);
}

void KeptPoints::ScaleColours(Int64 count, Float64 factor) {
  // Rounds half up: channel 3 with factor 0.5 gives floor(1.5 + 0.5) = 2.
  const auto scaled = [factor](auto channel) { return std::floor(channel * factor + 0.5); };
  const auto scaleRange = [&](Int64 first, Int64 end) {
    if (form_ == Form::kRecords) {
      for (Int64 i = first; i < end; ++i) {
        ImportPointRecord& r = records_[i];
        r.r = static_cast<UInt16>(scaled(r.r));
        r.g = static_cast<UInt16>(scaled(r.g));
        r.b = static_cast<UInt16>(scaled(r.b));
      }
      return;
    }
    for (Int64 i = first; i < end; ++i) {
      Vector32& c = colours_[i];
      c = Vector32(static_cast<Float32>(scaled(c.x)), static_cast<Float32>(scaled(c.y)),
                   static_cast<Float32>(scaled(c.z)));
    }
  };
  // Each point on its own: a large file's points are scaled in pieces on every thread.
  const Int64 pieces = (count + kPointsPerScalePiece - 1) / kPointsPerScalePiece;
  // Up to 65536 points (one piece) are scaled on this thread. 100000 points make two pieces, the
  // second running from 65536 to 100000.
  if (pieces <= 1) {
    scaleRange(0, count);
    return;
  }
  maxon::ParallelFor::Dynamic(
      0, static_cast<Int>(pieces),
      [&](Int piece) {
        const Int64 first = piece * kPointsPerScalePiece;
        scaleRange(first, std::min(count, first + kPointsPerScalePiece));
      },
      maxon::PARALLELFOR_USEMAXIMUMTHREADS, 1);
}

void KeptPoints::ReleaseInto(LayerBuildRecord& build, Int32 count, const BoundingBox& box) {
  FreeLayerBuildRecord(build);
  // A count of zero or below leaves the arrays at their size and hands them over with count 0.
  if (count > 0 && count < capacity_) {
    // Shrinking gives back what the estimate of the file's points made too much; it cannot fail for
    // want of memory, and an array it fails on keeps its larger size.
    ResizeArray(positions_, count);
    ResizeArray(colours_, count);
    ResizeArray(words_, count);
  }
  // The build record takes the three layer arrays; these pointers are cleared so Free does not
  // delete them.
  build.positions = std::exchange(positions_, nullptr);
  build.colours = std::exchange(colours_, nullptr);
  build.pointWords = std::exchange(words_, nullptr);
  build.count = std::max(count, 0);
  build.box.Reset();
  if (box.valid) {
    // The box arrives in file axes and is stored in host axes, swapping y and z as Put does for
    // positions.
    build.box.Grow(Vector(box.min.x, box.min.z, box.min.y));
    build.box.Grow(Vector(box.max.x, box.max.z, box.max.y));
  }
  // HasArrays reports false after the release, and Reserve must grow the arrays anew.
  capacity_ = 0;
}
