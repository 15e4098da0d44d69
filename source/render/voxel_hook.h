// The final render's scene hook: keeps the splats of the render document between the video post's
// calls.
#pragma once

#include "c4d.h"

inline constexpr Int32 kVoxelHookId = 1039914;

class VoxelHook : public SceneHookData {
 public:
  static NodeData* Alloc();
};
