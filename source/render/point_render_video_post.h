// The final render's splat compositor: composites the point clouds as depth-sorted splats.
#pragma once

#include "c4d.h"

inline constexpr Int32 kPointRenderVideoPostId = 1039913;

class PointRenderVideoPost : public VideoPostData {
 public:
  static NodeData* Alloc();
};
