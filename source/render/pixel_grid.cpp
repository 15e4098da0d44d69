#include "render/pixel_grid.h"

#include <new>

Bool PixelGrid::Reset(Int32 xResolution, Int32 yResolution) {
  const Int64 width = Int64(xResolution) + 1;
  const Int64 height = Int64(yResolution) + 1;
  if (xResolution < 0 || yResolution < 0) {
    Release();
    return false;
  }
  const Int64 cells = width * height;
  if (cells_ && cells != cellCount_) Release();
  if (!cells_) {
    cells_ = NewMem<PixelCell>(cells);
    if (!cells_) return false;
    for (Int64 i = 0; i < cells; ++i)
      ::new (cells_ + i) PixelCell();
    cellCount_ = cells;
  } else {
    for (PixelCell& cell : *this) {
      cell.sorted = 0;
      cell.count = 0;
      cell.cursor = 0;
      cell.list = nullptr;
    }
  }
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
  x1_ = y1_ = -1;
  width_ = height_ = 0;
}
