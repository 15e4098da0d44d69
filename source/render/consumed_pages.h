// The pages of point arrays that a walk in pieces (ForEachPiece) has read for the last time go back
// to the system as the walk goes on, so that what the walk writes takes the room of what it read
// instead of coming on top of it.
#pragma once

#include <mutex>
#include <vector>

#include "c4d.h"

class ConsumedPages {
 public:
  // For arrays of `count` elements each, walked in pieces of pointsPerPiece.
  ConsumedPages(Int count, Int pointsPerPiece);
  ConsumedPages(const ConsumedPages&) = delete;
  ConsumedPages& operator=(const ConsumedPages&) = delete;

  // An array whose pages go back: `elementBytes` bytes a point from `elements` on. Before the walk.
  void Add(const void* elements, Int elementBytes);
  // The piece's points were read for the last time (from any thread): once every piece before it has
  // ended too, the whole pages of every array up to its end go back.
  void Ended(Int piece);

 private:
  struct Array {
    UInt first = 0;  // address of the first element
    Int elementBytes = 0;
    UInt released = 0;  // the pages up to this address went back
  };
  struct Range {
    UInt from = 0, to = 0;
  };
  // The whole page runs of every array below the end of the first `points` points not given back yet;
  // marked as given back.
  std::vector<Range> TakeReleasable(Int points);

  Int count_ = 0;
  Int pointsPerPiece_ = 0;
  std::mutex mutex_;
  std::vector<Bool> ended_;
  Int endedRun_ = 0;  // the pieces from the first on that ended
  std::vector<Array> arrays_;
};
