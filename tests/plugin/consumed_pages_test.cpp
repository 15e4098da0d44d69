// The pages of point arrays that a walk in pieces has read go back as the run of ended pieces from the
// first on grows, and not before.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "effects/point_pieces.h"
#include "render/consumed_pages.h"

namespace {

// The bytes of the whole pages within [first, first + bytes) that are in memory.
Int ResidentBytes(const void* first, Int bytes) {
  const auto page = static_cast<UInt>(sysconf(_SC_PAGESIZE));
  const UInt from = (reinterpret_cast<UInt>(first) + page - 1) / page * page;
  const UInt to = (reinterpret_cast<UInt>(first) + static_cast<UInt>(bytes)) / page * page;
  std::vector<unsigned char> resident((to - from) / page);
  if (mincore(reinterpret_cast<void*>(from), to - from, resident.data()) != 0) return -1;
  return static_cast<Int>(
      std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }) * page);
}

TEST(ConsumedPagesTest, PagesGoBackOnceEveryPieceUpToThemEnded) {
  constexpr Int kPieces = 16;
  constexpr Int kPoints = kPieces * kPointsPerPiece;
  constexpr Int kBytes = kPoints * Int(sizeof(Vector));
  constexpr Int kPageRun = Int(2) << 20;
  Vector* positions = NewMem<Vector>(kPoints);
  ASSERT_NE(positions, nullptr);
  std::fill(positions, positions + kPoints, Vector(1, 2, 3));
  const Int written = ResidentBytes(positions, kBytes);
  ASSERT_GT(written, kBytes - kPageRun);
  ConsumedPages consumed(kPoints, kPointsPerPiece);
  consumed.Add(positions, sizeof(Vector));
  // Pieces that end after a gap give nothing back.
  for (Int piece = kPieces / 2; piece < kPieces; ++piece)
    consumed.Ended(piece);
  EXPECT_EQ(ResidentBytes(positions, kBytes), written);
  // The first quarter: its whole page runs go back, at most a run short of it.
  for (Int piece = 0; piece < kPieces / 4; ++piece)
    consumed.Ended(piece);
  EXPECT_LE(ResidentBytes(positions, kBytes / 4), kPageRun);
  EXPECT_GE(ResidentBytes(positions + kPoints / 4, kBytes / 4), kBytes / 4 - kPageRun);
  // The gap closes: everything but the runs cut by the array's ends.
  for (Int piece = kPieces / 4; piece < kPieces / 2; ++piece)
    consumed.Ended(piece);
  EXPECT_LE(ResidentBytes(positions, kBytes), 2 * kPageRun);
  DeleteMem(positions);
}

}  // namespace
