// The status bar while a LAS file is read: a percentage of the points to consider and the text
// "Loading : done of total", changed only when the percentage changes.
#pragma once

#include "c4d.h"

// Status text "Loading : done of total".
void ShowLoadingProgress(Int64 done, Int64 total);

class LasProgress {
 public:
  static constexpr Int64 kEvery = 2048;

  LasProgress(UInt64 headerCount, Int32 nth) : headerCount_(headerCount), perCent_(headerCount / nth) {}

  // After every kEvery-th kept record.
  void Kept(Int64 kept) {
    if (kept % kEvery == 0) Show(kept);
  }
  // Shows the share of kept records if it changed since the last time.
  void Show(Int64 kept);

 private:
  UInt64 headerCount_;
  UInt64 perCent_;  // the points to consider: header count div nth
  Int32 last_ = 0;
};
