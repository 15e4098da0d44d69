// The per-pixel cells of the splat compositor and the one array that holds every pixel's list of
// splat indices.
#pragma once

#include <atomic>

#include "c4d.h"
#include "render/growing_block.h"

// A cell takes 16 bytes: a large image has millions. Count and sort state are atomic so that samples
// on any thread may read them; while the lists are counted and filled, each cell belongs to the one
// job that handles its tile. The preparation leaves every list sorted; a list that is not lets one
// sample sort it while the others wait.
struct PixelCell {
  static constexpr UChar kUnsorted = 0, kSorting = 1, kSorted = 2;
  std::atomic<UChar> sorted{kUnsorted};  // sorted by depth, or being sorted
  std::atomic<UInt32> count{0};          // splats whose disc reaches the cell
  UInt32* list = nullptr;
};
static_assert(sizeof(PixelCell) == 16, "a cell is 16 bytes");

// Cells for the pixels x0..x1, y0..y1 (inclusive). The cell array is kept while the size stays.
class PixelGrid {
 public:
  PixelGrid() = default;
  PixelGrid(const PixelGrid&) = delete;
  PixelGrid& operator=(const PixelGrid&) = delete;
  ~PixelGrid() { Release(); }

  // Region 0..xResolution, 0..yResolution (one column and one row beyond the image), every cell
  // empty. Reuses the cells when their number stays; false when the region is empty or the memory
  // cannot be had (the grid then holds no cells).
  Bool Reset(Int32 xResolution, Int32 yResolution);
  void Release();

  Bool HasCells() const { return cells_ != nullptr; }
  Int64 GetCellCount() const { return cellCount_; }
  Int32 GetX0() const { return x0_; }
  Int32 GetX1() const { return x1_; }
  Int32 GetY0() const { return y0_; }
  Int32 GetY1() const { return y1_; }
  // Whether the pixel is one of the image's (the extra column and row excluded).
  Bool HoldsSample(Int64 x, Int64 y) const { return x >= x0_ && x < x1_ && y >= y0_ && y < y1_; }
  PixelCell& At(Int64 x, Int64 y) { return cells_[(x - x0_) + (y - y0_) * width_]; }
  PixelCell* begin() { return cells_; }
  PixelCell* end() { return cells_ + cellCount_; }

 private:
  PixelCell* cells_ = nullptr;
  Int64 cellCount_ = 0;  // the number the array was made for
  Int32 x0_ = 0, x1_ = -1, y0_ = 0, y1_ = -1;
  Int64 width_ = 0, height_ = 0;
};

// Every cell's list of splat indices in one block, one run after the other in cell order; the filling
// pass writes every entry.
using SplatIndexStore = GrowingBlock<UInt32>;
