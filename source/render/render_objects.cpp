#include "render/render_objects.h"

#include "object/sparvo_object.h"
#include "render/object_splats.h"
#include "render/voxel_hook.h"
#include "store/point_cloud_collection.h"

namespace {

// The generator whose cache holds the object, or the object itself.
BaseObject* SourceOf(BaseObject& object) {
  BaseObject* const parent = object.GetCacheParent();
  return parent ? parent : &object;
}

Bool Renders(const BaseObject& object) {
  return object.GetDeformMode() && object.GetRenderMode() != MODE_OFF;
}

}  // namespace

BaseObject* SettingsObjectOf(BaseObject& pointObject) {
  BaseObject* top = &pointObject;
  while (BaseObject* const parent = top->GetCacheParent())
    top = parent;
  for (BaseObject* up = top->GetUp(); up; up = up->GetUp())
    if (up->GetType() == kSparvoObjectId) return up;
  return nullptr;
}

Int32 CollectRenderObjects(BaseDocument& document, VoxelHook& hook, DescriptorArray& descriptors,
                           BaseThread* thread) {
  hook.keepCount = 0;
  Int32 keep = 0;
  const PointCloudCollection collected(document);
  for (Int32 i = 0; i < collected.GetCount(); ++i) {
    auto* const element = dynamic_cast<BaseObject*>(collected.GetNode(i));
    if (!element || !Renders(*SourceOf(*element))) continue;
    Int32 result = 0;
    if (element->GetType() == kSparvoObjectId) {
      result = BuildObjectSplats(keep, document, *element, nullptr, hook.splats, descriptors, thread);
    } else if (BaseObject* const settings = SettingsObjectOf(*element)) {
      result = BuildObjectSplats(keep, document, *settings, element, hook.splats, descriptors, thread);
    }
    if (result != 0) return result;
  }
  hook.keepCount = keep;
  return 0;
}
