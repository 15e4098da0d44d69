#include <unistd.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>

#include "maxon/parallelfor.h"
#include "render/splat_frame.h"
#include "render/splat_sort.h"

// The passes hand out work so that each cell is touched by one job only, and that job's cells stay in
// its core's cache: the splats are first sorted into tiles of the image (in fixed pieces of the splat
// range, whatever the number of threads), then every tile counts and fills its own cells.
//
// A cell lists only the splats whose disc can cover one of its samples, sorted by depth. The order
// that the depth sort gives splats of equal depth depends on every member of a list, so each cell's
// list is first gathered and sorted over every splat whose pixel box covers the cell (in ascending
// index order, on any number of threads), and only then thinned to the splats that reach the cell:
// a sample meets the splats that cover it in the same order as if the whole box list were kept.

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
// The tile entries are held in this many bands of tile rows, each in a block of its own that goes as
// soon as its tiles' lists are filled: the index array then grows into the room the entries leave.
constexpr Int64 kEntryBands = 16;
// The footprints are held in this many bands of pieces in the same way: each goes once its pieces
// are sorted into tiles, while the tile entries take their room.
constexpr Int64 kFootprintBands = 16;

// Which cells' samples a splat's disc can cover. A sample covers the splat when its distance from the
// splat's place on the screen is below the radius; samples of cell x lie in [x, x + 1) (cell 0 also
// takes the half pixel left of it). A cell is reached when its closest point lies within the radius,
// with a margin far above any rounding, so that no cell a sample can find the splat in is left out.
// A splat placed beyond single precision is reached in its whole box: the samples place it anew.
class DiscReach {
 public:
  DiscReach() = default;
  DiscReach(const SplatRecord& splat, Float64 radius)
      : x_(splat.screenX),
        y_(splat.screenY),
        reach2_(radius * radius * (1.0 + kMargin) + kMargin),
        whole_((splat.flags & kSplatScreenInDouble) != 0) {}

  Bool Reaches(Int32 x, Int32 y) const {
    if (whole_) return true;
    const Float64 dx = OutsideBy(x_, x), dy = OutsideBy(y_, y);
    return dx * dx + dy * dy <= reach2_;
  }

 private:
  static constexpr Float64 kMargin = 1e-9;

  // How far v lies outside the samples of cell c along one axis.
  static Float64 OutsideBy(Float64 v, Int32 c) {
    const Float64 low = c == 0 ? -1.0 : Float64(c), high = Float64(c) + 1.0;
    return std::max({low - v, v - high, 0.0});
  }

  Float64 x_ = 0.0, y_ = 0.0, reach2_ = 0.0;
  Bool whole_ = true;
};

// A thread's room for the box lists of one tile's cells is kept for its next tile up to this many
// entries: what a frame of huge splats asked for does not outlive the frame.
constexpr Int64 kKeptBoxListRoom = Int64(1) << 22;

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
                                      std::max<Int64>(splatCount_, 1))),
        bandPieces_((pieceCount_ + kFootprintBands - 1) / kFootprintBands),
        bandTileRows_((tileRows_ + kEntryBands - 1) / kEntryBands) {}

  // Runs the passes: 0, 1 when their memory cannot be had, 2 when the lists cannot fit the machine's
  // memory (found from the footprints, before any list is counted).
  Int32 Run() {
    if (!LayFootprintBands() || !pieceTotals_.Resize(pieceCount_)) return kListsNoMemory;
    Parallel(pieceCount_, [this](Int piece) { ProjectPiece(piece); });
    if (!ListsFit()) return kListsTooLarge;
    if (!pieceTiles_.Resize(pieceCount_ * tileCount_) || !tileStarts_.Resize(tileCount_ + 1) ||
        !tileEntries_.Resize(tileCount_))
      return kListsNoMemory;
    Parallel(pieceCount_, [this](Int piece) { TallyPiece(piece); });
    LayOutTiles();
    if (!LayEntryBands()) return kListsNoMemory;
    Parallel(pieceCount_, [this](Int piece) { SortPieceIntoTiles(piece); });
    pieceTiles_.Reset();
    const Int64 rows = Int64(grid_.GetY1()) - grid_.GetY0() + 1;
    if (!segmentStarts_.Resize(rows * tileColumns_ + 1)) return kListsNoMemory;
    Parallel(tileCount_, [this](Int tile) { CountTile(tile); });
    const Int64 total = LayOutSegments();
    if (total == 0) return kListsBuilt;
    if (!frame_.indices.Lay(total)) return kListsNoMemory;
    for (Int64 band = 0; band < kEntryBands; ++band) {
      const Int64 first = BandFirstTile(band);
      Parallel(BandFirstTile(band + 1) - first, [this, first](Int tile) { FillTile(first + tile); });
      entryBands_[band].ReleasePages();
    }
    return fillFailed_.load(std::memory_order_relaxed) ? kListsNoMemory : kListsBuilt;
  }

 private:
  // The cells of one tile, inclusive.
  struct TileArea {
    Int32 left, top, right, bottom;
  };
  // What the footprints of one piece ask for: list entries and tile entries.
  struct PieceTotals {
    Float64 cells = 0.0;
    Int64 tiles = 0;
  };

  template <typename Job>
  static void Parallel(Int64 count, const Job& job) {
    maxon::ParallelFor::Dynamic(0, count, job, maxon::PARALLELFOR_USEMAXIMUMTHREADS, 1);
  }

  Int64 PieceBegin(Int64 piece) const { return splatCount_ * piece / pieceCount_; }
  // The first piece of a band of footprints; the piece count for the band past the last.
  Int64 BandFirstPiece(Int64 band) const { return std::min(band * bandPieces_, pieceCount_); }
  Footprint& FootprintOf(Int64 piece, Int64 i) {
    const Int64 band = piece / bandPieces_;
    return footprintBands_[band][i - PieceBegin(BandFirstPiece(band))];
  }
  Int64 TileColumnOf(Int32 x) const { return (Int64(x) - grid_.GetX0()) / kTileColumns; }
  Int64 TileRowOf(Int32 y) const { return (Int64(y) - grid_.GetY0()) / kTileRows; }
  TileArea AreaOf(Int64 tile) const {
    const auto left = static_cast<Int32>(grid_.GetX0() + tile % tileColumns_ * kTileColumns);
    const auto top = static_cast<Int32>(grid_.GetY0() + tile / tileColumns_ * kTileRows);
    return {left, top, std::min(left + kTileColumns - 1, grid_.GetX1()),
            std::min(top + kTileRows - 1, grid_.GetY1())};
  }
  Int64& PieceTile(Int64 piece, Int64 tile) { return pieceTiles_[tile * pieceCount_ + piece]; }
  // The first tile of a band of tile rows; the tile count for the band past the last.
  Int64 BandFirstTile(Int64 band) const { return std::min(band * bandTileRows_, tileRows_) * tileColumns_; }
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

  // Pixel diameter, depth and footprint of every splat of the piece, and what their lists ask for.
  void ProjectPiece(Int64 piece) {
    PieceTotals totals;
    for (Int64 i = PieceBegin(piece); i < PieceBegin(piece + 1); ++i) {
      Footprint& box = FootprintOf(piece, i);
      box = Project(i);
      if (!box.Visible()) continue;
      totals.cells += (Float64(box.x1) - box.x0 + 1.0) * (Float64(box.y1) - box.y0 + 1.0);
      totals.tiles +=
          (TileRowOf(box.y1) - TileRowOf(box.y0) + 1) * (TileColumnOf(box.x1) - TileColumnOf(box.x0) + 1);
    }
    pieceTotals_[piece] = totals;
  }

  // Whether the lists and the tile entries the footprints ask for fit the machine's memory; the bytes
  // they ask for go to the frame either way.
  Bool ListsFit() {
    Float64 cells = 0.0, tiles = 0.0;
    for (const PieceTotals& totals : pieceTotals_) {
      cells += totals.cells;
      tiles += static_cast<Float64>(totals.tiles);
    }
    const Float64 bytes = cells * sizeof(UInt32) + tiles * sizeof(Entry);
    frame_.listBytes = bytes;
    return bytes <= MachineMemoryBytes();
  }

  // How many of the piece's splats reach each tile.
  void TallyPiece(Int64 piece) {
    for (Int64 i = PieceBegin(piece); i < PieceBegin(piece + 1); ++i) {
      const Footprint& box = FootprintOf(piece, i);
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
    const Bool exact = std::abs(s.x) < kExactSinglePixels && std::abs(s.y) < kExactSinglePixels;
    splat.flags =
        static_cast<UChar>(exact ? splat.flags & ~kSplatScreenInDouble : splat.flags | kSplatScreenInDouble);
    Footprint box;
    if (!InFrontOfCamera(frame_.camera, s.z)) return box;
    const Float64 r = size * frame_.footprintScale * 0.5;
    const Float64 left = std::floor(s.x - r), right = std::ceil(s.x + r);
    const Float64 top = std::floor(s.y - r), bottom = std::ceil(s.y + r);
    // Only the image's cells are sampled, not the grid's extra column and row. Written so that a box
    // of no numbers counts as outside.
    const Float64 lastColumn = grid_.GetX1() - 1.0, lastRow = grid_.GetY1() - 1.0;
    if (!(left <= lastColumn && right >= grid_.GetX0() && top <= lastRow && bottom >= grid_.GetY0()))
      return box;
    box.x0 = static_cast<Coordinate>(std::max<Float64>(left, grid_.GetX0()));
    box.x1 = static_cast<Coordinate>(std::min<Float64>(right, lastColumn));
    box.y0 = static_cast<Coordinate>(std::max<Float64>(top, grid_.GetY0()));
    box.y1 = static_cast<Coordinate>(std::min<Float64>(bottom, lastRow));
    splat.depth = s.z;
    return box;
  }

  // Turns the counts per piece and tile into where each piece's entries of each tile start: tiles one
  // after the other, in each tile the pieces in order.
  void LayOutTiles() {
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
  }

  // A block for each band's entries, and where each tile's entries stand in it.
  Bool LayEntryBands() {
    for (Int64 band = 0; band < kEntryBands; ++band) {
      const Int64 first = BandFirstTile(band), end = BandFirstTile(band + 1);
      GrowingBlock<Entry>& block = entryBands_[band];
      if (!block.Lay(tileStarts_[end] - tileStarts_[first])) return false;
      for (Int64 tile = first; tile < end; ++tile)
        tileEntries_[tile] = block.GetFirst() + (tileStarts_[tile] - tileStarts_[first]);
    }
    return true;
  }

  // A block for each band's footprints, and how many pieces of it are left to sort into tiles.
  Bool LayFootprintBands() {
    for (Int64 band = 0; band < kFootprintBands; ++band) {
      const Int64 first = BandFirstPiece(band), end = BandFirstPiece(band + 1);
      if (!footprintBands_[band].Lay(PieceBegin(end) - PieceBegin(first))) return false;
      piecesLeft_[band].store(end - first, std::memory_order_relaxed);
    }
    return true;
  }

  void SortPieceIntoTiles(Int64 piece) {
    for (Int64 i = PieceBegin(piece); i < PieceBegin(piece + 1); ++i) {
      const Footprint& box = FootprintOf(piece, i);
      if (box.Visible())
        ForEachTileOf(box, [&](Int64 tile) {
          tileEntries_[tile][PieceTile(piece, tile)++ - tileStarts_[tile]] = {static_cast<UInt32>(i), box};
        });
    }
    const Int64 band = piece / bandPieces_;
    if (piecesLeft_[band].fetch_sub(1, std::memory_order_acq_rel) == 1) footprintBands_[band].ReleasePages();
  }

  // Calls work(x, y, the cell's place in the tile, entry) for every cell of the tile that an entry of
  // the tile's box covers, entry by entry.
  template <typename CellWork>
  void ForEachCovered(Int64 tile, const CellWork& work) const {
    const TileArea area = AreaOf(tile);
    const Entry* const entries = tileEntries_[tile];
    for (Int64 e = 0; e < tileStarts_[tile + 1] - tileStarts_[tile]; ++e) {
      const Entry& entry = entries[e];
      const Footprint& box = entry.box;
      const Int32 left = std::max<Int32>(box.x0, area.left), right = std::min<Int32>(box.x1, area.right);
      for (Int32 y = std::max<Int32>(box.y0, area.top); y <= std::min<Int32>(box.y1, area.bottom); ++y) {
        const Int64 rowInTile = (Int64(y) - area.top) * kTileColumns - area.left;
        for (Int32 x = left; x <= right; ++x)
          work(x, y, rowInTile + x, entry);
      }
    }
  }

  DiscReach ReachOf(const SplatRecord& splat) const { return {splat, frame_.RadiusOf(splat.size)}; }

  // Counts the splats that reach each cell of the tile, and per row of the tile how many they are.
  void CountTile(Int64 tile) {
    Int64 last = -1;  // the splat whose reach is at hand
    DiscReach reach;
    ForEachCovered(tile, [&](Int32 x, Int32 y, Int64, const Entry& entry) {
      if (entry.splat != last) reach = ReachOf(frame_.splats[entry.splat]);
      last = entry.splat;
      if (!reach.Reaches(x, y)) return;
      PixelCell& cell = grid_.At(x, y);
      cell.count.store(cell.count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    });
    const TileArea area = AreaOf(tile);
    for (Int32 y = area.top; y <= area.bottom; ++y) {
      Int64 listed = 0;
      for (Int32 x = area.left; x <= area.right; ++x)
        listed += grid_.At(x, y).count.load(std::memory_order_relaxed);
      Segment(y, tile % tileColumns_) = listed;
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

  // What the gathering notes of a splat in one cell's box list.
  static constexpr UChar kReachesCell = 1, kDepthOfNoNumber = 2;

  // Writes the splats of the cell's box list that reach the cell (marked so) into its run, in the
  // order the depth sort gives them over the whole box list; answers the end of the run. Where they
  // have distinct depths that order is theirs alone: only when two of them have equal depths (or a
  // depth of no number is listed) is the box list sorted first.
  UInt32* FillCell(Int32 x, Int32 y, UInt32* box, const UChar* marks, Int64 boxCount, UInt32* run) const {
    UInt32* const list = run;
    UChar marked = 0;
    for (Int64 k = 0; k < boxCount; ++k) {
      marked |= marks[k];
      if (marks[k] & kReachesCell) *run++ = box[k];
    }
    if (!(marked & kDepthOfNoNumber) && SortByDistinctDepths(list, run - list, frame_.splats)) return run;
    // The box list holds those equal depths too: the heap sort is the one that orders it.
    HeapSortByDepth(box, boxCount, frame_.splats);
    run = list;
    for (Int64 k = 0; k < boxCount; ++k)
      if (ReachOf(frame_.splats[box[k]]).Reaches(x, y)) *run++ = box[k];
    return run;
  }

  // Gathers every cell's box list of the tile, in entry order (ascending splat order), with what
  // decides how the cell's list is filled from it, and fills the cells' runs of the index array.
  void FillTile(Int64 tile) {
    constexpr size_t kCells = kTileRows * kTileColumns;
    // Where each of the tile's cells' box list starts in the room, and then where it ends.
    std::array<Int64, kCells + 1> boxStarts{};
    ForEachCovered(tile, [&boxStarts](Int32, Int32, Int64 inTile, const Entry&) {
      ++boxStarts[static_cast<size_t>(inTile) + 1];
    });
    for (size_t k = 0; k < kCells; ++k)
      boxStarts[k + 1] += boxStarts[k];
    if (boxStarts[kCells] == 0) return;
    thread_local ThreadRoom<UInt32> room;
    thread_local ThreadRoom<UChar> marksRoom;
    UInt32* const boxLists = room.Get(boxStarts[kCells]);
    UChar* const marks = marksRoom.Get(boxStarts[kCells]);
    if (!boxLists || !marks) {
      fillFailed_.store(true, std::memory_order_relaxed);
      return;
    }
    std::array<Int64, kCells> next;
    std::copy(boxStarts.begin(), boxStarts.end() - 1, next.begin());
    Int64 last = -1;  // the splat whose reach and depth are at hand
    DiscReach reach;
    UChar noNumber = 0;
    ForEachCovered(tile, [&](Int32 x, Int32 y, Int64 inTile, const Entry& entry) {
      if (entry.splat != last) {
        const SplatRecord& splat = frame_.splats[entry.splat];
        reach = ReachOf(splat);
        noNumber = std::isnan(splat.depth) ? kDepthOfNoNumber : 0;
      }
      last = entry.splat;
      const Int64 at = next[static_cast<size_t>(inTile)]++;
      boxLists[at] = entry.splat;
      marks[at] = static_cast<UChar>(noNumber | (reach.Reaches(x, y) ? kReachesCell : 0));
    });
    const TileArea area = AreaOf(tile);
    for (Int32 y = area.top; y <= area.bottom; ++y) {
      UInt32* run = frame_.indices.GetFirst() + Segment(y, tile % tileColumns_);
      for (Int32 x = area.left; x <= area.right; ++x) {
        PixelCell& cell = grid_.At(x, y);
        const UInt32 count = cell.count.load(std::memory_order_relaxed);
        if (count == 0) continue;
        const auto inTile = static_cast<size_t>((Int64(y) - area.top) * kTileColumns + (x - area.left));
        const Int64 first = boxStarts[inTile];
        cell.list = run;
        run = FillCell(x, y, boxLists + first, marks + first, boxStarts[inTile + 1] - first, run);
        cell.sorted.store(PixelCell::kSorted, std::memory_order_relaxed);
      }
    }
    room.ShrinkTo(kKeptBoxListRoom);
    marksRoom.ShrinkTo(kKeptBoxListRoom);
  }

  SplatFrame& frame_;
  PixelGrid& grid_;
  const Int64 splatCount_;
  const Int64 tileColumns_, tileRows_, tileCount_;
  const Int64 pieceCount_;
  const Int64 bandPieces_;  // pieces per band of footprints
  std::array<GrowingBlock<Footprint>, kFootprintBands> footprintBands_;
  std::array<std::atomic<Int64>, kFootprintBands> piecesLeft_;
  maxon::BaseArray<PieceTotals> pieceTotals_;
  maxon::BaseArray<Int64> pieceTiles_;  // entries per piece and tile, then where they start
  maxon::BaseArray<Int64> tileStarts_;  // where each tile's entries start, and their end
  const Int64 bandTileRows_;            // tile rows per band of entries
  std::array<GrowingBlock<Entry>, kEntryBands> entryBands_;
  maxon::BaseArray<Entry*> tileEntries_;  // each tile's first entry in its band's block
  // Entries per row and tile column, then where their lists start; one more at the end.
  maxon::BaseArray<Int64> segmentStarts_;
  std::atomic<Bool> fillFailed_{false};  // a job found no room for its tile's box lists
};

// Runs the passes with footprints of the coordinate type.
template <typename Coordinate>
Int32 RunPasses(SplatFrame& frame) {
  TiledPasses<Coordinate> passes(frame);
  return passes.Run();
}

}  // namespace

Float64 MachineMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? static_cast<Float64>(pages) * static_cast<Float64>(pageSize)
                                   : std::numeric_limits<Float64>::infinity();
}

Int32 BuildPixelLists(SplatFrame& frame) {
  frame.ready = false;
  frame.listBytes = 0.0;
  frame.indices.Flush();
  if (!frame.grid.HasCells()) return kListsNoMemory;
  constexpr Int32 kLargest16 = std::numeric_limits<UInt16>::max();
  const Bool small = frame.grid.GetX1() <= kLargest16 && frame.grid.GetY1() <= kLargest16;
  const Int32 result = small ? RunPasses<UInt16>(frame) : RunPasses<Int32>(frame);
  if (result != kListsBuilt) {
    frame.indices.Flush();
    return result;
  }
  frame.ready = true;
  return kListsBuilt;
}
