#include "loader/spv_loader.h"

#include "module/registration.h"

NodeData* SpvLoaderData::Alloc() {
  return NewObjClear<SpvLoaderData>();
}

Bool RegisterSparvoLoader() {
  return RegisterSceneLoaderPlugin(kSpvLoaderId, "Sparvo Loader", 0, SpvLoaderData::Alloc, "");
}
