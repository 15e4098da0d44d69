// The points an export writes, made block by block: every step-th point of the object over a range
// of its global point indices, as its point requests hand them out, taken to world space and given the
// display's effects (colours, size factors with 0 for hidden points, quantizing). Every pass over the
// points makes the blocks anew, so that an export holds one block beside the cloud, not a copy of it.
// Preparing takes the positions alone once, for the object's box and the box of the world positions, so
// that a file whose header needs that box is written in one more pass.
#pragma once

#include <functional>

#include "c4d.h"
#include "geometry/bounding_box.h"
#include "points/vector_helpers.h"

struct CloudRecord;

class ExportPointBlocks {
 public:
  // Blocks of pointsPerBlock handed-out points (the last one may hold fewer).
  ExportPointBlocks(BaseObject& op, BaseDocument& doc, Int32 step, Int32 pointsPerBlock);
  ~ExportPointBlocks();
  ExportPointBlocks(const ExportPointBlocks&) = delete;
  ExportPointBlocks& operator=(const ExportPointBlocks&) = delete;

  // Renews the object's box from every position handed out, as a position request does (the colour
  // effects take it), and finds the world box; false when the object hands out no points or the
  // buffers cannot be had. prepared(b) is called before block b is taken and once all are.
  Bool Prepare(const std::function<void(Int prepared)>& prepared = {});
  Int BlockCount() const { return blockCount_; }
  // The points the blocks hold at the most: every step-th index of the range (known once preparing
  // has begun).
  Int64 PlannedPoints() const { return (Int64{end_} - start_ + step_ - 1) / step_; }
  // The box that Make grows over all blocks: every position that is a number, in world space and
  // quantized, as written.
  const BoundingBox& WorldBox() const { return worldBox_; }

  // Makes block index in the buffers, in place of the last one; answers the number of its points.
  // Every position of the block that is a number grows box.
  Int Make(Int index, BoundingBox& box);
  Vector* Positions() const { return positions_.elements; }
  Vector32* Colours() const { return colours_.elements; }  // linear until the caller converts them
  // nullptr without memory for them: every point then counts as shown, unquantized.
  const Float32* Sizes() const { return withSizes_ ? sizes_.elements : nullptr; }

 private:
  // The global point indices of block index.
  Int32 BlockStart(Int index) const;
  Int32 BlockEnd(Int index) const;
  void ApplyDisplayEffects(Int count, BoundingBox& box);
  // Takes the block's first count positions to world space, calls colourAndSize(first, points) for
  // every piece there, quantizes them and grows box by those that are numbers.
  template <typename PieceEffects>
  void PlaceInWorld(Int count, BoundingBox& box, const PieceEffects& colourAndSize);
  // Points of a class that the view hides are hidden in the file too (size factor 0).
  void HideClassesTheViewHides(Int index, Int count);

  BaseObject& op_;
  BaseDocument& doc_;
  Int32 step_;
  Int32 pointsPerBlock_;
  CloudRecord* record_ = nullptr;
  Int32 start_ = 0;
  Int32 end_ = 0;
  Float64 size_ = 0.0;
  Int blockCount_ = 0;
  BoundingBox objectBox_;
  BoundingBox worldBox_;
  VectorBuffer positions_;
  ColorBuffer colours_;
  FloatBuffer sizes_;
  FloatBuffer shown_;  // 1 for a point the view shows by its class, else 0
  Bool withSizes_ = false;
};
