#include "render/splat_frame.h"

#include <algorithm>
#include <cmath>

#include "maxon/parallelfor.h"

namespace {

// One splat's inclusive pixel box, clipped to the region, and its camera depth.
struct SplatFootprint {
  Int32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  Float64 depth = 0.0;
  UChar visible = 0;
};

constexpr Int kMinChunk = 16;

class PassContext {
 public:
  PassContext(SplatFrame& frame, SplatFootprint* footprints) : frame_(frame), footprints_(footprints) {}

  // Pixel diameter, footprint and depth of splat i.
  void Project(Int i) const {
    SplatRecord& splat = frame_.splats[i];
    SplatFootprint& box = footprints_[i];
    const Vector s = ProjectToScreen(frame_.camera, splat.position);
    Float32 size = splat.builtSize;
    if (!(splat.flags & kSplatFixedPixelSize)) {
      size = static_cast<Float32>(size * 0.1);
      const Float64 pw = frame_.PixelWidthAt(s.z);
      if (pw != 0.0) size = static_cast<Float32>(size / pw);
    }
    splat.size = size;
    splat.screenX = static_cast<Float32>(s.x);
    splat.screenY = static_cast<Float32>(s.y);
    box.depth = s.z;
    box.visible = 0;
    if (!InFrontOfCamera(frame_.camera, s.z)) return;
    const Float64 r = size * frame_.footprintScale * 0.5;
    const Float64 bx0 = std::floor(s.x - r), bx1 = std::ceil(s.x + r);
    const Float64 by0 = std::floor(s.y - r), by1 = std::ceil(s.y + r);
    const PixelGrid& grid = frame_.grid;
    // Written so that a box of no numbers counts as outside.
    if (!(bx0 <= grid.GetX1() && bx1 >= grid.GetX0() && by0 <= grid.GetY1() && by1 >= grid.GetY0())) return;
    box.x0 = static_cast<Int32>(std::max<Float64>(bx0, grid.GetX0()));
    box.x1 = static_cast<Int32>(std::min<Float64>(bx1, grid.GetX1()));
    box.y0 = static_cast<Int32>(std::max<Float64>(by0, grid.GetY0()));
    box.y1 = static_cast<Int32>(std::min<Float64>(by1, grid.GetY1()));
    box.visible = 1;
  }

  void Count(Int i) const {
    ForEachCell(i, [](PixelCell& cell) { cell.count.fetch_add(1, std::memory_order_relaxed); });
  }

  void Fill(Int i) const {
    if (footprints_[i].visible) frame_.splats[i].depth = footprints_[i].depth;
    const auto index = static_cast<UInt32>(i);
    ForEachCell(i, [index](PixelCell& cell) {
      cell.list[cell.cursor.fetch_add(1, std::memory_order_relaxed)] = index;
    });
  }

 private:
  template <typename CellWork>
  void ForEachCell(Int i, const CellWork& work) const {
    const SplatFootprint& box = footprints_[i];
    if (!box.visible) return;
    for (Int32 y = box.y0; y <= box.y1; ++y)
      for (Int32 x = box.x0; x <= box.x1; ++x)
        work(frame_.grid.At(x, y));
  }

  SplatFrame& frame_;
  SplatFootprint* footprints_;
};

// Gives every cell with splats its run of the index array; false without memory for it.
Bool LayOutLists(SplatFrame& frame, Int64 total) {
  if (!frame.indices.Resize(total)) return false;
  UInt32* next = frame.indices.GetFirst();
  for (PixelCell& cell : frame.grid) {
    if (cell.count == 0) continue;
    cell.list = next;
    next += cell.count;
  }
  return true;
}

}  // namespace

Int32 BuildPixelLists(SplatFrame& frame) {
  frame.ready = false;
  frame.indices.Flush();
  const Int count = frame.splatCount;
  if (!frame.grid.HasCells()) return 1;
  SplatFootprint* footprints = NewMemClear<SplatFootprint>(count);
  if (!footprints && count > 0) return 1;
  const PassContext pass(frame, footprints);
  maxon::ParallelFor::Dynamic(
      0, count, [&pass](Int i) { pass.Project(i); }, maxon::PARALLELFOR_USEMAXIMUMTHREADS, kMinChunk);
  maxon::ParallelFor::Static(
      0, count, [&pass](Int i) { pass.Count(i); }, maxon::PARALLELFOR_USEMAXIMUMTHREADS, kMinChunk);
  Int64 total = 0;
  for (const PixelCell& cell : frame.grid)
    total += cell.count;
  Int32 result = 0;
  if (total > 0) {
    if (LayOutLists(frame, total)) {
      maxon::ParallelFor::Static(
          0, count, [&pass](Int i) { pass.Fill(i); }, maxon::PARALLELFOR_USEMAXIMUMTHREADS, kMinChunk);
    } else {
      result = 1;
    }
  }
  DeleteMem(footprints);
  frame.ready = result == 0;
  return result;
}
