// Which points of a file are considered when every nth one is: the indices that are multiples of nth,
// told index after index without a division for each.
#pragma once

#include "c4d.h"

class EveryNth {
 public:
  // Starts at index first; nth is at least 1.
  EveryNth(UInt64 nth, UInt64 first) : nth_(nth), left_((nth - first % nth) % nth) {}

  // Whether the current index is considered; then moves on to the next index.
  Bool Next() {
    if (left_ == 0) {
      left_ = nth_ - 1;
      return true;
    }
    --left_;
    return false;
  }

 private:
  UInt64 nth_;
  UInt64 left_;  // indices before the next considered one
};
