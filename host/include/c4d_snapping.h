// The host's snapping library, as far as drawing asks whether snapping is on.
#pragma once

#include "c4d_nodes.h"

// True when snapping is on in the document (mode -1: for any snap mode).
Bool IsSnapEnabled(const BaseDocument* doc, Int32 mode = -1);

// The snapping core of a snapping session.
class SnapCore {
 public:
  static SnapCore* Alloc();
  static void Free(SnapCore*& core);
};
