// Per-point work on the job system's threads: the points are taken in pieces of a fixed size, each
// piece on one thread, so that a piece's first point is a multiple of the piece size (and of the break
// poll's 4096) whatever the thread count.
#pragma once

#include <algorithm>
#include <atomic>
#include <thread>

#include "c4d.h"
#include "maxon/parallelfor.h"

inline constexpr Int kPointsPerPiece = Int(1) << 16;

inline Int PieceCount(Int count, Int pointsPerPiece = kPointsPerPiece) {
  return (count + pointsPerPiece - 1) / pointsPerPiece;
}

// Calls work(piece, first, points) for every piece of `count` points (pieces of kPointsPerPiece, or of
// another multiple of 4096); a single piece runs on the calling thread. The pieces are handed out in
// order: when a piece starts, every earlier one has started.
template <typename PieceWork>
void ForEachPiece(Int count, const PieceWork& work, Int pointsPerPiece = kPointsPerPiece) {
  const Int pieces = PieceCount(count, pointsPerPiece);
  const auto run = [&work, count, pointsPerPiece](Int piece) {
    const Int first = piece * pointsPerPiece;
    work(piece, first, std::min(pointsPerPiece, count - first));
  };
  if (pieces <= 1) {
    if (pieces == 1) run(0);
    return;
  }
  std::atomic<Int> next{0};
  const Int workers = std::min<Int>(pieces, std::max<Int>(1, std::thread::hardware_concurrency()));
  maxon::ParallelFor::Dynamic(
      0, workers,
      [&](Int) {
        for (Int piece = next.fetch_add(1); piece < pieces; piece = next.fetch_add(1))
          run(piece);
      },
      maxon::PARALLELFOR_USEMAXIMUMTHREADS, 1);
}
