#include "render/consumed_pages.h"

#include <sys/mman.h>

#include <algorithm>

#include "effects/point_pieces.h"

namespace {

// Large host blocks lie on huge pages: only whole ones go back, since giving back part of one splits
// it and keeps its memory until the system gets round to it.
constexpr UInt kPageRun = UInt(2) << 20;

UInt RoundDown(UInt address) {
  return address / kPageRun * kPageRun;
}

}  // namespace

ConsumedPages::ConsumedPages(Int count, Int pointsPerPiece)
    : count_(count),
      pointsPerPiece_(pointsPerPiece),
      ended_(static_cast<size_t>(PieceCount(count, pointsPerPiece)), false) {}

void ConsumedPages::Add(const void* elements, Int elementBytes) {
  const auto first = reinterpret_cast<UInt>(elements);
  arrays_.push_back({first, elementBytes, RoundDown(first + kPageRun - 1)});
}

std::vector<ConsumedPages::Range> ConsumedPages::TakeReleasable(Int points) {
  std::vector<Range> ranges;
  for (Array& array : arrays_) {
    const UInt end = RoundDown(array.first + static_cast<UInt>(points * array.elementBytes));
    if (end <= array.released) continue;
    ranges.push_back({array.released, end});
    array.released = end;
  }
  return ranges;
}

void ConsumedPages::Ended(Int piece) {
  std::vector<Range> ranges;
  {
    const std::scoped_lock lock(mutex_);
    ended_[static_cast<size_t>(piece)] = true;
    const Int run = endedRun_;
    while (endedRun_ < static_cast<Int>(ended_.size()) && ended_[static_cast<size_t>(endedRun_)])
      ++endedRun_;
    if (endedRun_ == run) return;
    ranges = TakeReleasable(std::min(endedRun_ * pointsPerPiece_, count_));
  }
  for (const Range& range : ranges)
    madvise(reinterpret_cast<void*>(range.from), range.to - range.from, MADV_DONTNEED);
}
