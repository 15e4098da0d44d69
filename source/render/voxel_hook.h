// The final render's scene hook: keeps the splats of the render document between the video post's
// calls, and across frames when an object asks for it.
#pragma once

#include "c4d.h"
#include "render/splat_record.h"

inline constexpr Int32 kVoxelHookId = 1039914;

class VoxelHook : public SceneHookData {
 public:
  static NodeData* Alloc();

  SplatArray splats;
  // The number of object builds behind the current splats whose settings ask to keep them (1145).
  Int32 keepCount = 0;
};

// The hook of the document, or nullptr.
VoxelHook* FindVoxelHook(const BaseDocument& document);
