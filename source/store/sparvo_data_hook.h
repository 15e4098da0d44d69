// The document's point store: one scene hook per document that owns the document's cloud records.
#pragma once

#include "c4d.h"

inline constexpr Int32 kSparvoDataHookId = 1039920;

class SparvoDataHook : public SceneHookData {
 public:
  static NodeData* Alloc();
};
