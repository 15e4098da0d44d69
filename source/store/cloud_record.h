// One point cloud of a document: its layers in sets, the key the objects name it by, and its mark
// while the store is written.
#pragma once

#include <memory>

#include "c4d.h"
#include "store/cache_set.h"

inline constexpr Int32 kNoCloudKey = -1;

struct CloudRecord {
  maxon::BaseArray<CacheSet> sets;
  Int32 key = kNoCloudKey;
  // Set while the store is written for the records some object still holds.
  Bool marked = false;
};
