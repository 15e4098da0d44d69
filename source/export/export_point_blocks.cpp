/*
 * Makes the export's blocks. Prepare reads the object's request scope, sizes the buffers for one
 * block, then requests the positions of every block once to rebuild the object's box and grow the
 * world box. Make later requests one block's colours and positions again, takes them to world
 * space and applies colours, sizes and quantizing in parallel pieces; HideClassesTheViewHides then
 * zeroes the sizes of hidden classes. The buffers are allocated in Prepare and reused by every
 * block, so Make only has blocks to make after a successful Prepare; the destructor frees them.
 */
#include "export/export_point_blocks.h"

#include <algorithm>
#include <vector>

#include "effects/active_camera.h"
#include "effects/display_limits.h"
#include "effects/point_effects.h"
#include "effects/point_pieces.h"
#include "export/export_source.h"
#include "geometry/finite.h"
#include "object/object_matrix.h"
#include "object/object_messages.h"
#include "object/object_parameters.h"
#include "points/point_request.h"

namespace {

// A nested cloud is shown with the outermost cloud's radius and falloff centre, which that cloud's
// first draw takes from its box; before that draw the box is made the same way, from its points.
void MeasureSettingsObject(BaseObject& op) {
  // Returns early when op is its own settings object, the settings object is no export source, its
  // box is already valid, or its range refresh is off (on when unset).
  auto* const settings = const_cast<BaseObject*>(FindSettingsObject(op));
  ExportSource* const data = ExportSourceOf(*settings);
  if (settings == &op || !data || data->GetBox().valid ||
      !settings->GetDataInstance()->GetBool(objparam::kRefreshRanges, true))
    return;
  // The positions are thrown away at once: the request is sent only for the box it renews on the
  // settings object.
  VectorBuffer positions;
  InitVectorBuffer(positions);
  settings->Message(MSG_POINTCLOUD_GETPOSITIONS, &positions);
  FreeVectorBuffer(positions);
}

}  // namespace

// A step or block size below 1 counts as 1.
ExportPointBlocks::ExportPointBlocks(BaseObject& op, BaseDocument& doc, Int32 step, Int32 pointsPerBlock)
    : op_(op), doc_(doc), step_(std::max(step, 1)), pointsPerBlock_(std::max(pointsPerBlock, 1)) {}

ExportPointBlocks::~ExportPointBlocks() {
  FreeVectorBuffer(positions_);
  FreeColorBuffer(colours_);
  FreeFloatBuffer(sizes_);
  FreeFloatBuffer(shown_);
}

Int32 ExportPointBlocks::BlockStart(Int index) const {
  // Computed in 64 bits and capped at end_: start 100, 4 points per block and step 3 put block 1
  // at 112 and block 2 at 124, or at end_ 120 when that is smaller.
  return static_cast<Int32>(std::min<Int64>(end_, start_ + Int64{index} * pointsPerBlock_ * step_));
}

Int32 ExportPointBlocks::BlockEnd(Int index) const {
  return BlockStart(index + 1);
}

Bool ExportPointBlocks::Prepare(const std::function<void(Int prepared)>& prepared) {
  ExportSource* const object = ExportSourceOf(op_);
  const std::optional<PointRequestScope> scope = object ? object->GetRequestScope(op_) : std::nullopt;
  if (!scope) return false;
  record_ = scope->record;
  start_ = scope->start;
  end_ = scope->end;
  size_ = scope->size;
  const Int64 indices = Int64{end_} - start_;
  const Int64 indicesPerBlock = Int64{pointsPerBlock_} * step_;
  // Rounded up: 10 indices with 12 per block make one block; an empty range makes none, and
  // Prepare then answers false.
  blockCount_ = static_cast<Int>((indices + indicesPerBlock - 1) / indicesPerBlock);
  // A block holds at most pointsPerBlock points and never more than the range has indices, so this
  // many is enough for every block.
  const Int32 points = static_cast<Int32>(std::min<Int64>(pointsPerBlock_, indices));
  if (!AllocVectorBuffer(positions_, points) || !AllocColorBuffer(colours_, points)) return false;
  // Sizes are optional: without them Prepare still succeeds, and sizes, quantizing and class
  // hiding are skipped.
  withSizes_ = AllocFloatBuffer(sizes_, points) && AllocFloatBuffer(shown_, points);

  // The object's box is rebuilt from nothing, as the union of the box each block's request
  // answers.
  BoundingBox& box = object->GetBox();
  box.Reset();
  Int handedOut = 0;
  worldBox_.Reset();
  for (Int b = 0; b < blockCount_; ++b) {
    if (prepared) prepared(b);
    BoundingBox blockBox;
    const Int count = FillPointRequest(*record_, op_, positions_.elements, BlockStart(b), BlockEnd(b),
                                       blockBox, size_, PointRequestMode::kPositions, step_);
    box.Grow(blockBox);
    // The empty callback leaves colours and sizes alone: only the world transform and quantizing
    // run, so worldBox_ holds the positions as Make will write them.
    PlaceInWorld(count, worldBox_, [](Int, Int) {});
    handedOut += count;
  }
  // Called once more with blockCount_ so the caller can show that preparing is done.
  if (prepared) prepared(blockCount_);
  // Kept for the colour and size effects of every later Make.
  objectBox_ = box;
  MeasureSettingsObject(op_);
  return handedOut > 0;
}

Int ExportPointBlocks::Make(Int index, BoundingBox& box) {
  if (index < 0 || index >= blockCount_) return 0;
  BoundingBox ignored;
  // Both requests write into the reused buffers; the block's count is the smaller of the two
  // answers.
  const Int colours = FillPointRequest(*record_, op_, colours_.elements, BlockStart(index), BlockEnd(index),
                                       ignored, size_, PointRequestMode::kColours, step_);
  const Int positions =
      FillPointRequest(*record_, op_, positions_.elements, BlockStart(index), BlockEnd(index), ignored, size_,
                       PointRequestMode::kPositions, step_);
  const Int count = std::min(colours, positions);
  ApplyDisplayEffects(count, box);
  // Runs after the sizes are computed, since it overwrites them.
  if (withSizes_) HideClassesTheViewHides(index, count);
  return count;
}

void ExportPointBlocks::HideClassesTheViewHides(Int index, Int count) {
  BoundingBox ignored;
  const Int shown = FillPointRequest(*record_, op_, shown_.elements, BlockStart(index), BlockEnd(index),
                                     ignored, size_, PointRequestMode::kShownByClass, step_);
  // Only points with a 0 in shown_ lose their size; the others keep the computed one.
  for (Int i = 0; i < std::min(count, shown); ++i)
    if (shown_.elements[i] == 0.0f) sizes_.elements[i] = 0.0f;
}

template <typename PieceEffects>
void ExportPointBlocks::PlaceInWorld(Int count, BoundingBox& box, const PieceEffects& colourAndSize) {
  const Matrix toWorld = GetObjectMatrix(op_);
  Vector* const positions = positions_.elements;
  // One box per piece, so each thread grows its own box with no shared state; they are merged
  // after all pieces in order. Zero points make no pieces.
  std::vector<BoundingBox> pieceBoxes(static_cast<size_t>(PieceCount(count)));
  ForEachPiece(count, [&](Int piece, Int first, Int points) {
    for (Int i = first; i < first + points; ++i)
      positions[i] = toWorld * positions[i];
    // Colours and sizes see the world positions before quantizing moves them.
    colourAndSize(first, points);
    if (withSizes_) QuantizePoints(&op_, points, positions + first, nullptr, 1);
    BoundingBox& pieceBox = pieceBoxes[static_cast<size_t>(piece)];
    // Positions that are no numbers are kept out of the box.
    for (Int i = first; i < first + points; ++i)
      if (IsFinite(positions[i])) pieceBox.Grow(positions[i]);
  });
  for (const BoundingBox& pieceBox : pieceBoxes)
    box.Grow(pieceBox);
}

// Takes the positions to world space and applies the display's effects to them. The box grows by
// every position as written, in world space and after quantizing, so that it holds every written point
// whatever the object's matrix.
void ExportPointBlocks::ApplyDisplayEffects(Int count, BoundingBox& box) {
  const BaseObject* const camera = ActiveViewCamera(doc_);
  const Vector* const positions = positions_.elements;
  Vector32* const colours = colours_.elements;
  Float32* const sizes = sizes_.elements;
  PlaceInWorld(count, box, [&](Int first, Int points) {
    // Colours come first because the size modes that weigh by colour read the colours just
    // computed; the size pass also hides points outside the display limits (clip tests on).
    ComputePointColors(&op_, points, positions + first, colours + first, &objectBox_, nullptr, 1);
    if (withSizes_)
      ComputePointSizes(&op_, points, positions + first, colours + first, sizes + first, camera, &objectBox_,
                        nullptr, 1, true);
  });
}
