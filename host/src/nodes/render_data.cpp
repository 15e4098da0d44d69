// Render settings.
#include "host_internal.h"

RenderData* RenderData::Alloc() {
  RenderData* rd = HostNodeAccess::NewRenderData();
  if (rd) rd->GetDataInstance()->SetInt32(RDATA_RENDERENGINE, 0);
  return rd;
}

void RenderData::Free(RenderData*& rd) {
  if (!rd) return;
  // Unlinks the node from any list before destroying it, then sets the caller's pointer to
  // nullptr.
  rd->Remove();
  HostNodeAccess::DestroyNode(rd);
  rd = nullptr;
}
