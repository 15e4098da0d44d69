#include "render/point_render_video_post.h"

#include "module/registration.h"

NodeData* PointRenderVideoPost::Alloc() {
  return NewObjClear<PointRenderVideoPost>();
}

Bool RegisterPointRenderVideoPost() {
  constexpr Int32 kInfo = 2;
  constexpr Int32 kDiskLevel = 999999;
  constexpr Int32 kPriority = 0;
  return RegisterVideoPostPlugin(kPointRenderVideoPostId, "Sparvo Renderer", kInfo,
                                 PointRenderVideoPost::Alloc, "", kDiskLevel, kPriority);
}
