#include "render/render_objects.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <vector>

#include "effects/active_camera.h"
#include "maxon/parallelfor.h"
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

// Objects of at most this many points build side by side on the job system's threads, each on one
// thread; a larger object builds alone and spreads its own build over the threads.
constexpr Int64 kSmallObjectPoints = Int64(1) << 15;
// The most points of one run of small objects built side by side: their splats are held twice until
// they are appended, and a break is looked for between runs.
constexpr Int64 kPointsPerRun = Int64(1) << 18;

// Whether the item's build only reads what the builds beside it read or write: a small object, and for a
// point-cloud object one whose record was found already (a look-up may copy a record into the store)
// and that is not below another point-cloud object (its requests would look up that one's record).
Bool BuildsAlongside(const RenderItem& item) {
  if (item.points > kSmallObjectPoints) return false;
  if (item.element != item.settings) return true;
  if (item.element->GetDataInstance()->GetInt32(objparam::kOutputMode) != 0) return true;
  const BaseObject* const up = item.element->GetUp();
  return item.record && !(up && up->GetType() == kSparvoObjectId);
}

// The end of the run of items from `first` on that build side by side: the run stops before an item
// that builds alone, past the points of a run, and before a second cloud of one record (their builds
// set the record's layer extents).
size_t RunEnd(const std::vector<RenderItem>& items, size_t first) {
  std::unordered_set<const CloudRecord*> records;
  Int64 points = 0;
  size_t end = first;
  for (; end < items.size() && BuildsAlongside(items[end]); ++end) {
    points += std::max<Int64>(items[end].points, 1);
    if (end > first && points > kPointsPerRun) break;
    if (items[end].record && !records.insert(items[end].record).second) break;
  }
  return end;
}

// The splats, descriptor and keep count of one object built on its own.
struct BuiltObject {
  SplatArray splats;
  DescriptorArray descriptors;
  Int32 keep = 0;
  Int32 result = 0;
};

// Builds one item's splats; its point requests take the record found when the objects were collected,
// and its range found once, on the thread that builds it.
Int32 BuildItem(Int32& keep, BaseDocument& document, const RenderItem& item, SplatArray& splats,
                DescriptorArray& descriptors, BaseThread* thread) {
  std::optional<HeldRequestScope> held;
  if (item.record) held.emplace(*item.cloud, *item.element, *item.record);
  const Bool cloud = item.element == item.settings;
  return BuildObjectSplats(keep, document, *item.settings, cloud ? nullptr : item.element, splats,
                           descriptors, thread);
}

// The host makes a document's views when they are first asked for: they are made here, before the
// builds look for the view's camera side by side.
void PrepareSharedReads(BaseDocument& document, const std::vector<RenderItem>& items) {
  ActiveViewCamera(document);
  for (const RenderItem& item : items)
    if (BaseDocument* const own = item.settings->GetDocument()) ActiveViewCamera(*own);
}

// Builds the items of [first, end) side by side, each into its own arrays, without polling for a break.
std::vector<BuiltObject> BuildRun(BaseDocument& document, const std::vector<RenderItem>& items, size_t first,
                                  size_t end) {
  std::vector<BuiltObject> built(end - first);
  maxon::ParallelFor::Dynamic(
      0, static_cast<Int>(built.size()),
      [&](Int i) {
        BuiltObject& object = built[static_cast<size_t>(i)];
        object.result = BuildItem(object.keep, document, items[first + static_cast<size_t>(i)], object.splats,
                                  object.descriptors, nullptr);
      },
      maxon::PARALLELFOR_USEMAXIMUMTHREADS, 4);
  return built;
}

// Appends an object built on its own as its build would have appended it: its descriptor takes the next
// index (1 when none is left), its splats follow with that index.
Int32 AppendBuilt(BuiltObject& built, SplatArray& splats, DescriptorArray& descriptors) {
  if (built.result != 0 || built.descriptors.GetCount() == 0) return built.result;
  if (descriptors.GetCount() >= kMaxSplatDescriptors || !descriptors.Append(built.descriptors[0])) return 1;
  const auto descriptor = static_cast<UInt16>(descriptors.GetCount() - 1);
  const Int oldCount = splats.GetCount();
  if (!splats.Resize(oldCount + built.splats.GetCount())) return 0;
  SplatRecord* const first = splats.GetFirst() + oldCount;
  std::copy(built.splats.begin(), built.splats.end(), first);
  for (Int i = 0; i < built.splats.GetCount(); ++i)
    first[i].descriptor = descriptor;
  return 0;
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

  PrepareSharedReads(document, items);
  Int32 keep = 0;
  Bool shown = false;
  // The progress of the item before its build (or before its splats are appended), as the user sees it.
  const auto showProgress = [&](const RenderItem& item) {
    if (!shown && preparingText && item.element == item.settings && item.points > kPointsShowingProgress) {
      StatusSetText(preparingText);
      shown = true;
    }
    if (shown) StatusSetBar(item.index * 100 / collected.GetCount());
    if (showedProgress) *showedProgress = shown;
  };
  Bool broken = false;
  for (size_t next = 0; next < items.size();) {
    // A run of small objects builds side by side until a break is asked for; from then on every
    // object builds alone, adding what it builds before it sees the break.
    const size_t end = broken ? next : RunEnd(items, next);
    if (end - next > 1 && !(broken = thread && thread->TestBreak())) {
      std::vector<BuiltObject> built = BuildRun(document, items, next, end);
      for (size_t i = next; i < end; ++i) {
        showProgress(items[i]);
        BuiltObject& object = built[i - next];
        keep += object.keep;
        if (const Int32 result = AppendBuilt(object, hook.splats, descriptors); result != 0) return result;
      }
      next = end;
      continue;
    }
    const RenderItem& item = items[next++];
    showProgress(item);
    const Int32 result = BuildItem(keep, document, item, hook.splats, descriptors, thread);
    if (result != 0) return result;
  }
  hook.keepCount = keep;
  return 0;
}
