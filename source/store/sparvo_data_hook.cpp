#include "store/sparvo_data_hook.h"

#include "module/registration.h"

NodeData* SparvoDataHook::Alloc() {
  return NewObjClear<SparvoDataHook>();
}

void SparvoDataHook::Free(GeListNode* /*node*/) {
  for (CloudRecordRef& record : records_) {
    if (!record) continue;
    FreeCloudRecord(*record);
    record.reset();
  }
}

SparvoDataHook* GetSparvoDataHook(const BaseDocument* document) {
  if (!document) return nullptr;
  BaseSceneHook* const hook = document->FindSceneHook(kSparvoDataHookId);
  return hook ? hook->GetNodeData<SparvoDataHook>() : nullptr;
}

Bool RegisterSparvoDataHook() {
  constexpr Int32 kPriority = 2;
  constexpr Int32 kDiskLevel = 0;
  return RegisterSceneHookPlugin(kSparvoDataHookId, " SparvoData Hook", PLUGINFLAG_HIDE,
                                 SparvoDataHook::Alloc, kPriority, kDiskLevel);
}
