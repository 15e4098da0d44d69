// The scene loader that lets the host's open and merge commands read point-cloud files.
#pragma once

#include "c4d.h"

inline constexpr Int32 kSpvLoaderId = 1040013;

class SpvLoaderData : public SceneLoaderData {
 public:
  static NodeData* Alloc();
};
