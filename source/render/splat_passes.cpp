#include <algorithm>
#include <cmath>
#include <limits>

#include "maxon/parallelfor.h"
#include "render/splat_frame.h"

// The passes hand out work so that each cell is touched by one job only, and that job's cells stay in
// its core's cache: the splats are first sorted into tiles of the image (in fixed pieces of the splat
// range, whatever the number of threads), then every tile counts and fills its own cells. A cell's
// list thereby holds its splats in ascending index order on any number of threads.

namespace {

// One splat's inclusive pixel box, clipped to the region; empty (x0 > x1) when the splat is not seen.
// Its coordinates take 16 bits where the region allows it: the passes are bound by how many bytes they
// move.
template <typename Coordinate>
struct SplatFootprint {
  Coordinate x0 = 1, y0 = 0, x1 = 0, y1 = 0;
  Bool Visible() const { return x0 <= x1; }
};

// A splat as a tile that it reaches lists it.
template <typename Coordinate>
struct TileEntry {
  UInt32 splat = 0;
  SplatFootprint<Coordinate> box;
};

// A tile's cells and the part of the index array that their lists take stay in one core's cache
// while the tile is counted and filled; few splats reach into a second tile.
constexpr Int32 kTileRows = 8;
constexpr Int32 kTileColumns = 256;
// The splats are projected and sorted into tiles in at most this many pieces, with at most this many
// counters of entries per piece and tile.
constexpr Int64 kPieces = 256;
constexpr Int64 kPieceTileCounters = Int64(1) << 20;

template <typename Coordinate>
class TiledPasses {
  using Footprint = SplatFootprint<Coordinate>;
  using Entry = TileEntry<Coordinate>;

 public:
  explicit TiledPasses(SplatFrame& frame)
      : frame_(frame),
        grid_(frame.grid),
        splatCount_(frame.splatCount),
        tileColumns_((Int64(grid_.GetX1()) - grid_.GetX0() + kTileColumns) / kTileColumns),
        tileRows_((Int64(grid_.GetY1()) - grid_.GetY0() + kTileRows) / kTileRows),
        tileCount_(tileColumns_ * tileRows_),
        pieceCount_(std::clamp<Int64>(std::min(kPieceTileCounters / tileCount_, kPieces), 1,
                                      std::max<Int64>(splatCount_, 1))) {}

  // Runs the passes; false when their memory cannot be had.
  Bool Run() {
    const Int64 rows = Int64(grid_.GetY1()) - grid_.GetY0() + 1;
    if (!footprints_.Lay(splatCount_) || !pieceTiles_.Resize(pieceCount_ * tileCount_) ||
        !tileStarts_.Resize(tileCount_ + 1) || !segmentStarts_.Resize(rows * tileColumns_ + 1))
      return false;
    Parallel(pieceCount_, [this](Int piece) { ProjectPiece(piece); });
    if (!entries_.Lay(LayOutTiles())) return false;
    Parallel(pieceCount_, [this](Int piece) { SortPieceIntoTiles(piece); });
    footprints_.Release();
    Parallel(tileCount_, [this](Int tile) { CountTile(tile); });
    const Int64 total = LayOutSegments();
    if (total == 0) return true;
    if (!frame_.indices.Lay(total)) return false;
    Parallel(tileCount_, [this](Int tile) { FillTile(tile); });
    return true;
  }

 private:
  // The cells of one tile, inclusive.
  struct TileArea {
    Int32 left, top, right, bottom;
  };

  template <typename Job>
  static void Parallel(Int64 count, const Job& job) {
    maxon::ParallelFor::Dynamic(0, count, job, maxon::PARALLELFOR_USEMAXIMUMTHREADS, 1);
  }

  Int64 PieceBegin(Int64 piece) const { return splatCount_ * piece / pieceCount_; }
  Int64 TileColumnOf(Int32 x) const { return (Int64(x) - grid_.GetX0()) / kTileColumns; }
  Int64 TileRowOf(Int32 y) const { return (Int64(y) - grid_.GetY0()) / kTileRows; }
  TileArea AreaOf(Int64 tile) const {
    const auto left = static_cast<Int32>(grid_.GetX0() + tile % tileColumns_ * kTileColumns);
    const auto top = static_cast<Int32>(grid_.GetY0() + tile / tileColumns_ * kTileRows);
    return {left, top, std::min(left + kTileColumns - 1, grid_.GetX1()),
            std::min(top + kTileRows - 1, grid_.GetY1())};
  }
  Int64& PieceTile(Int64 piece, Int64 tile) { return pieceTiles_[tile * pieceCount_ + piece]; }
  // Where the lists of row y's cells inside the tile column start, counted from the row's first cell.
  Int64& Segment(Int32 y, Int64 tileColumn) {
    return segmentStarts_[(Int64(y) - grid_.GetY0()) * tileColumns_ + tileColumn];
  }

  // Calls work(tile) for every tile that the box reaches.
  template <typename TileWork>
  void ForEachTileOf(const Footprint& box, const TileWork& work) const {
    for (Int64 row = TileRowOf(box.y0); row <= TileRowOf(box.y1); ++row)
      for (Int64 column = TileColumnOf(box.x0); column <= TileColumnOf(box.x1); ++column)
        work(row * tileColumns_ + column);
  }

  // Pixel diameter, depth and footprint of every splat of the piece, and how many of them reach each
  // tile.
  void ProjectPiece(Int64 piece) {
    for (Int64 i = PieceBegin(piece); i < PieceBegin(piece + 1); ++i) {
      Footprint& box = footprints_[i];
      box = Project(i);
      if (box.Visible()) ForEachTileOf(box, [&](Int64 tile) { ++PieceTile(piece, tile); });
    }
  }

  Footprint Project(Int64 i) const {
    SplatRecord& splat = frame_.splats[i];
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
    Footprint box;
    if (!InFrontOfCamera(frame_.camera, s.z)) return box;
    const Float64 r = size * frame_.footprintScale * 0.5;
    const Float64 bx0 = std::floor(s.x - r), bx1 = std::ceil(s.x + r);
    const Float64 by0 = std::floor(s.y - r), by1 = std::ceil(s.y + r);
    // Written so that a box of no numbers counts as outside.
    if (!(bx0 <= grid_.GetX1() && bx1 >= grid_.GetX0() && by0 <= grid_.GetY1() && by1 >= grid_.GetY0()))
      return box;
    box.x0 = static_cast<Coordinate>(std::max<Float64>(bx0, grid_.GetX0()));
    box.x1 = static_cast<Coordinate>(std::min<Float64>(bx1, grid_.GetX1()));
    box.y0 = static_cast<Coordinate>(std::max<Float64>(by0, grid_.GetY0()));
    box.y1 = static_cast<Coordinate>(std::min<Float64>(by1, grid_.GetY1()));
    splat.depth = s.z;
    return box;
  }

  // Turns the counts per piece and tile into where each piece's entries of each tile start: tiles one
  // after the other, in each tile the pieces in order. Answers the number of entries.
  Int64 LayOutTiles() {
    Int64 next = 0;
    for (Int64 tile = 0; tile < tileCount_; ++tile) {
      tileStarts_[tile] = next;
      for (Int64 piece = 0; piece < pieceCount_; ++piece) {
        const Int64 count = PieceTile(piece, tile);
        PieceTile(piece, tile) = next;
        next += count;
      }
    }
    tileStarts_[tileCount_] = next;
    return next;
  }

  void SortPieceIntoTiles(Int64 piece) {
    for (Int64 i = PieceBegin(piece); i < PieceBegin(piece + 1); ++i) {
      const Footprint& box = footprints_[i];
      if (box.Visible())
        ForEachTileOf(box, [&](Int64 tile) {
          entries_[PieceTile(piece, tile)++] = {static_cast<UInt32>(i), box};
        });
    }
  }

  // Calls work(cell, splat) for every cell of the tile that an entry of the tile covers.
  template <typename CellWork>
  void ForEachCovered(Int64 tile, const CellWork& work) {
    const TileArea area = AreaOf(tile);
    for (Int64 e = tileStarts_[tile]; e < tileStarts_[tile + 1]; ++e) {
      const Entry& entry = entries_[e];
      const Footprint& box = entry.box;
      const Int32 left = std::max<Int32>(box.x0, area.left), right = std::min<Int32>(box.x1, area.right);
      for (Int32 y = std::max<Int32>(box.y0, area.top); y <= std::min<Int32>(box.y1, area.bottom); ++y) {
        PixelCell* const row = &grid_.At(left, y);
        for (Int32 x = 0; x <= right - left; ++x)
          work(row[x], entry.splat);
      }
    }
  }

  // Counts the entries of every cell of the tile, and per row of the tile how many they are.
  void CountTile(Int64 tile) {
    ForEachCovered(tile, [](PixelCell& cell, UInt32) {
      cell.count.store(cell.count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    });
    const TileArea area = AreaOf(tile);
    for (Int32 y = area.top; y <= area.bottom; ++y) {
      Int64 entries = 0;
      for (Int32 x = area.left; x <= area.right; ++x)
        entries += grid_.At(x, y).count.load(std::memory_order_relaxed);
      Segment(y, tile % tileColumns_) = entries;
    }
  }

  // Turns the entries per row and tile column into where their lists start in the index array, in
  // cell order; answers the total.
  Int64 LayOutSegments() {
    Int64 next = 0;
    for (Int64& segment : segmentStarts_) {
      const Int64 count = segment;
      segment = next;
      next += count;
    }
    return next;
  }

  // Gives every cell of the tile its run of the index array, then writes the tile's lists.
  void FillTile(Int64 tile) {
    const TileArea area = AreaOf(tile);
    for (Int32 y = area.top; y <= area.bottom; ++y) {
      UInt32* next = frame_.indices.GetFirst() + Segment(y, tile % tileColumns_);
      for (Int32 x = area.left; x <= area.right; ++x) {
        PixelCell& cell = grid_.At(x, y);
        const UInt32 count = cell.count.load(std::memory_order_relaxed);
        if (count == 0) continue;
        cell.list = next;
        next += count;
      }
    }
    ForEachCovered(tile, [](PixelCell& cell, UInt32 splat) {
      const UInt32 slot = cell.cursor.load(std::memory_order_relaxed);
      cell.list[slot] = splat;
      cell.cursor.store(slot + 1, std::memory_order_relaxed);
    });
  }

  SplatFrame& frame_;
  PixelGrid& grid_;
  const Int64 splatCount_;
  const Int64 tileColumns_, tileRows_, tileCount_;
  const Int64 pieceCount_;
  GrowingBlock<Footprint> footprints_;
  maxon::BaseArray<Int64> pieceTiles_;  // entries per piece and tile, then where they start
  maxon::BaseArray<Int64> tileStarts_;  // where each tile's entries start, and their end
  GrowingBlock<Entry> entries_;
  // Entries per row and tile column, then where their lists start; one more at the end.
  maxon::BaseArray<Int64> segmentStarts_;
};

// Runs the passes with footprints of the coordinate type; false when their memory cannot be had.
template <typename Coordinate>
Bool RunPasses(SplatFrame& frame) {
  TiledPasses<Coordinate> passes(frame);
  return passes.Run();
}

}  // namespace

Int32 BuildPixelLists(SplatFrame& frame) {
  frame.ready = false;
  frame.indices.Flush();
  if (!frame.grid.HasCells()) return 1;
  constexpr Int32 kLargest16 = std::numeric_limits<UInt16>::max();
  const Bool small = frame.grid.GetX1() <= kLargest16 && frame.grid.GetY1() <= kLargest16;
  if (!(small ? RunPasses<UInt16>(frame) : RunPasses<Int32>(frame))) {
    frame.indices.Flush();
    return 1;
  }
  frame.ready = true;
  return 0;
}
