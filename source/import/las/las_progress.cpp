/*
 * Drives the status bar while a LAS file loads, redrawing the bar and the "Loading" text only when
 * the whole percentage of kept points changes.
 */
#include "import/las/las_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

void ShowLoadingProgress(Int64 done, Int64 total) {
  StatusSetText("Loading : " + String::IntToString(done) + " of " + String::IntToString(total));
}

void LasProgress::Show(Int64 kept) {
  // perCent_ is zero when the header count is below nth; returning here avoids dividing by it.
  if (perCent_ == 0) return;
  // For example, 512 kept of 2048 considered points gives 25.
  const Float64 share = std::floor(static_cast<Float64>(kept) / static_cast<Float64>(perCent_) * 100.0);
  const auto percent = static_cast<Int32>(std::clamp(share, 0.0, 100.0));
  if (percent == last_) return;
  last_ = percent;
  StatusSetBar(percent);
  ShowLoadingProgress(kept, static_cast<Int64>(std::min<UInt64>(headerCount_, INT64_MAX)));
}
