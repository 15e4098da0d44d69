/*
 * Sizes and empties the pixel cells: Reset makes or reuses the cell array and constructs every
 * cell in parallel rows; Release destroys each cell and frees the array.
 */
#include "render/pixel_grid.h"

#include <new>

#include "maxon/parallelfor.h"

namespace {
constexpr Int kRowsPerJob = 16;
}  // namespace

Bool PixelGrid::Reset(Int32 xResolution, Int32 yResolution) {
  // One column and one row beyond the image: a 1920 by 1080 image gives 1921 by 1081 cells.
  const Int64 width = Int64(xResolution) + 1;
  const Int64 height = Int64(yResolution) + 1;
  if (xResolution < 0 || yResolution < 0) {
    Release();
    return false;
  }
  const Int64 cells = width * height;
  // An array made for another count is given back before the new one is made.
  if (cells_ && cells != cellCount_) Release();
  if (!cells_) {
    cells_ = NewMem<PixelCell>(cells);
    if (!cells_) return false;
    cellCount_ = cells;
  }
  // Every cell empty, in rows spread over the worker threads: a large image has millions of cells.
  PixelCell* const first = cells_;
  maxon::ParallelFor::Static(
      0, height,
      [first, width](Int row) {
        for (PixelCell* cell = first + row * width; cell != first + (row + 1) * width; ++cell)
          ::new (cell) PixelCell();
      },
      maxon::PARALLELFOR_USEMAXIMUMTHREADS, kRowsPerJob);
  x0_ = 0;
  y0_ = 0;
  x1_ = xResolution;
  y1_ = yResolution;
  width_ = width;
  height_ = height;
  return true;
}

void PixelGrid::Release() {
  for (PixelCell& cell : *this)
    cell.~PixelCell();
  DeleteMem(cells_);
  cellCount_ = 0;
  // x1 and y1 of -1 make HoldsSample false for every pixel.
  x1_ = y1_ = -1;
  width_ = height_ = 0;
}
