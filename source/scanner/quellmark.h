// The virtual laser scanner: a video post that scans the scene, or records the rendered hits, at
// render time.
#pragma once

#include "c4d.h"

inline constexpr Int32 kQuellmarkId = 1039908;

class Quellmark : public VideoPostData {
 public:
  static NodeData* Alloc();
};
