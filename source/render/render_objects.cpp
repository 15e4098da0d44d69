#include "render/render_objects.h"

#include <optional>
#include <vector>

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

// A collected object that renders: the object, the point-cloud object whose settings it renders
// with (itself for a point-cloud object), its place among the collected objects and the most splats
// it can give; for a point-cloud object that renders splats also its record, found once for its build.
struct RenderItem {
  BaseObject* element = nullptr;
  BaseObject* settings = nullptr;
  Int32 index = 0;
  Int64 points = 0;
  SparvoObject* cloud = nullptr;
  CloudRecord* record = nullptr;
};

// A point-cloud object as it renders splats: its record and points (none for other output modes).
RenderItem CloudItem(BaseObject& cloud, Int32 index, CloudRecordFinder& records) {
  RenderItem item{&cloud, &cloud, index};
  if (cloud.GetDataInstance()->GetInt32(objparam::kOutputMode) != 0) return item;
  item.cloud = cloud.GetNodeData<SparvoObject>();
  item.record = item.cloud ? records.Find(*item.cloud, &cloud) : nullptr;
  item.points = item.record ? CountCloudPoints(*item.record) : 0;
  return item;
}

// The points a point object renders as splats with the settings of the point-cloud object.
Int64 SplattedPointsOf(const BaseObject& pointObject, const BaseObject& settings) {
  if (settings.GetDataInstance()->GetInt32(objparam::kOutputMode) != 0 || !pointObject.IsInstanceOf(Opoint))
    return 0;
  return static_cast<const PointObject&>(pointObject).GetPointCount();
}

std::vector<RenderItem> RenderItemsOf(const PointCloudCollection& collected) {
  std::vector<RenderItem> items;
  items.reserve(static_cast<size_t>(collected.GetCount()));
  CloudRecordFinder records;
  for (Int32 i = 0; i < collected.GetCount(); ++i) {
    auto* const element = dynamic_cast<BaseObject*>(collected.GetNode(i));
    if (!element || !Renders(*element)) continue;
    if (element->GetType() == kSparvoObjectId) {
      items.push_back(CloudItem(*element, i, records));
    } else if (BaseObject* const settings = SettingsObjectOf(*element)) {
      items.push_back({element, settings, i, SplattedPointsOf(*element, *settings)});
    }
  }
  return items;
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
  const PointCloudCollection collected(document);
  const std::vector<RenderItem> items = RenderItemsOf(collected);
  // The array takes its memory once for the most splats the objects can give, instead of growing
  // object by object (and moving every earlier splat) while thousands of small objects are built.
  Int64 mostSplats = 0;
  for (const RenderItem& item : items)
    mostSplats += item.points;
  hook.splats.EnsureCapacity(hook.splats.GetCount() + mostSplats);  // without it the array grows

  Int32 keep = 0;
  Bool shown = false;
  for (const RenderItem& item : items) {
    const Bool cloud = item.element == item.settings;
    if (!shown && preparingText && cloud && item.points > kPointsShowingProgress) {
      StatusSetText(preparingText);
      shown = true;
    }
    if (shown) StatusSetBar(item.index * 100 / collected.GetCount());
    // The object's point requests take the record found above, and its range found once: the builds
    // before it only read the stores, apart from the copies that finding a record may take, which
    // come under fresh keys.
    std::optional<HeldRequestScope> held;
    if (item.record) held.emplace(*item.cloud, *item.element, *item.record);
    const Int32 result = BuildObjectSplats(keep, document, *item.settings, cloud ? nullptr : item.element,
                                           hook.splats, descriptors, thread);
    if (showedProgress) *showedProgress = shown;
    if (result != 0) return result;
  }
  hook.keepCount = keep;
  return 0;
}
