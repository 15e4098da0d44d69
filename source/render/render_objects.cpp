#include "render/render_objects.h"

#include "module/progress_threshold.h"
#include "object/object_parameters.h"
#include "object/sparvo_object.h"
#include "render/object_splats.h"
#include "render/voxel_hook.h"
#include "store/cloud_record.h"
#include "store/point_cloud_collection.h"
#include "store/record_keys.h"

namespace {

// The next object on the way to the document's root: the parent, or at the top of a cache the generator
// that holds it.
const BaseObject* Above(const BaseObject& object) {
  return object.GetUp() ? object.GetUp() : object.GetCacheParent();
}

// Whether the object renders as the host renders objects: it is enabled (in a cache: every generator
// that made it is), and neither it nor anything on its way to the root is switched off for rendering,
// so that an object below one switched off, or below its settings cloud switched off, shows nothing.
Bool Renders(const BaseObject& object) {
  if (!object.GetCacheParent() && !object.GetDeformMode()) return false;
  for (const BaseObject* on = &object; on; on = Above(*on)) {
    if (on->GetRenderMode() == MODE_OFF) return false;
    const BaseObject* const generator = on->GetCacheParent();
    if (generator && !generator->GetDeformMode()) return false;
  }
  return true;
}

// The points a cloud renders as splats (none for other output modes).
Int64 SplattedPoints(BaseObject& cloud) {
  if (cloud.GetDataInstance()->GetInt32(objparam::kOutputMode) != 0) return 0;
  SparvoObject* const data = cloud.GetNodeData<SparvoObject>();
  const CloudRecord* const record = data ? GetCloudRecord(*data, &cloud) : nullptr;
  return record ? CountCloudPoints(*record) : 0;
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
                           BaseThread* thread, const char* preparingText, Bool* showedProgress) {
  hook.keepCount = 0;
  Int32 keep = 0;
  Bool shown = false;
  const PointCloudCollection collected(document);
  for (Int32 i = 0; i < collected.GetCount(); ++i) {
    auto* const element = dynamic_cast<BaseObject*>(collected.GetNode(i));
    if (!element || !Renders(*element)) continue;
    const Bool cloud = element->GetType() == kSparvoObjectId;
    if (!shown && preparingText && cloud && SplattedPoints(*element) > kPointsShowingProgress) {
      StatusSetText(preparingText);
      shown = true;
    }
    if (shown) StatusSetBar(i * 100 / collected.GetCount());
    Int32 result = 0;
    if (cloud) {
      result = BuildObjectSplats(keep, document, *element, nullptr, hook.splats, descriptors, thread);
    } else if (BaseObject* const settings = SettingsObjectOf(*element)) {
      result = BuildObjectSplats(keep, document, *settings, element, hook.splats, descriptors, thread);
    }
    if (showedProgress) *showedProgress = shown;
    if (result != 0) return result;
  }
  hook.keepCount = keep;
  return 0;
}
