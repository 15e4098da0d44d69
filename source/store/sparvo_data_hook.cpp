#include "store/sparvo_data_hook.h"

#include "module/registration.h"

NodeData* SparvoDataHook::Alloc() {
  return NewObjClear<SparvoDataHook>();
}

Bool RegisterSparvoDataHook() {
  constexpr Int32 kPriority = 2;
  constexpr Int32 kDiskLevel = 0;
  return RegisterSceneHookPlugin(kSparvoDataHookId, " SparvoData Hook", PLUGINFLAG_HIDE,
                                 SparvoDataHook::Alloc, kPriority, kDiskLevel);
}
