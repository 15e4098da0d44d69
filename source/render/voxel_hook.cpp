/*
 * Allocates and registers the hidden scene hook that holds the render's splats, and finds that
 * hook's data in a document.
 */
#include "render/voxel_hook.h"

#include "module/registration.h"

NodeData* VoxelHook::Alloc() {
  return NewObjClear<VoxelHook>();
}

VoxelHook* FindVoxelHook(const BaseDocument& document) {
  // Answers nullptr when the document has no hook of this id.
  BaseSceneHook* const node = document.FindSceneHook(kVoxelHookId);
  return node ? node->GetNodeData<VoxelHook>() : nullptr;
}

Bool RegisterVoxelHook() {
  constexpr Int32 kPriority = 0;
  constexpr Int32 kDiskLevel = 0;
  return RegisterSceneHookPlugin(kVoxelHookId, "Sparvo Renderer", PLUGINFLAG_HIDE, VoxelHook::Alloc,
                                 kPriority, kDiskLevel);
}
