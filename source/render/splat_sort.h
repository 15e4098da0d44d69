// An in-place heap sort of fixed-width elements by a compare operation, and its use for ordering a
// pixel's splat indices by camera depth.
#pragma once

#include "c4d.h"
#include "render/splat_record.h"

class MyGeSortAndSearch {
 public:
  MyGeSortAndSearch() = default;
  MyGeSortAndSearch(const MyGeSortAndSearch&) = delete;
  MyGeSortAndSearch& operator=(const MyGeSortAndSearch&) = delete;

  // Negative, zero or positive as a sorts before, with or after b.
  virtual Int32 Compare(const void* a, const void* b) = 0;
  virtual ~MyGeSortAndSearch() = default;

  // Sorts count elements of width bytes in place, ascending; needs no extra memory and is not stable.
  void Sort(void* array, Int count, Int width);
};

// Orders UInt32 splat indices by the depth of their splats, nearest first.
class SortList : public MyGeSortAndSearch {
 public:
  explicit SortList(const SplatRecord* splats) : splats_(splats) {}
  Int32 Compare(const void* a, const void* b) override;

 private:
  const SplatRecord* splats_;
};

// Orders a pixel's list of splat indices exactly as a SortList does, on a copy of their depths taken
// once, so that the sort does not reach into the splat array at every comparison. A list without two
// equal depths is sorted by a faster method: it has only one ascending order.
void SortByDepth(UInt32* list, Int count, const SplatRecord* splats);

// SortByDepth by the heap sort alone, for every list.
void HeapSortByDepth(UInt32* list, Int count, const SplatRecord* splats);

// Sorts the list by depth, nearest first, when no two different splats of it have equal depths and
// every depth is a number (the one order any sort gives them), and answers true; otherwise answers
// false and leaves the list as it was.
Bool SortByDistinctDepths(UInt32* list, Int count, const SplatRecord* splats);
