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
// it can give; for a point-cloud object whether it renders splats (output mode 0) and, when it does,
// its record, found once for its build.
struct RenderItem {
  BaseObject* element = nullptr;
  BaseObject* settings = nullptr;
  Int32 index = 0;
  Int64 points = 0;
  SparvoObject* cloud = nullptr;
  CloudRecord* record = nullptr;
  Bool splatted = false;
};

Bool IsCloud(const RenderItem& item) {
  return item.element == item.settings;
}

// The points a point object renders as splats with the settings of the point-cloud object.
Int64 SplattedPointsOf(const BaseObject& pointObject, const BaseObject& settings) {
  if (settings.GetDataInstance()->GetInt32(objparam::kOutputMode) != 0 || !pointObject.IsInstanceOf(Opoint))
    return 0;
  return static_cast<const PointObject&>(pointObject).GetPointCount();
}

// Reads of every item side by side on the job system's threads: with thousands of objects each read
// waits on memory, and the waits overlap.
template <typename Read>
void ReadEachItem(std::vector<RenderItem>& items, const Read& read) {
  constexpr Int kItemsPerJob = 64;
  maxon::ParallelFor::Dynamic(
      0, static_cast<Int>(items.size()), [&](Int i) { read(items[static_cast<size_t>(i)]); },
      maxon::PARALLELFOR_USEMAXIMUMTHREADS, kItemsPerJob);
}

std::vector<RenderItem> RenderItemsOf(const PointCloudCollection& collected) {
  std::vector<RenderItem> items;
  items.reserve(static_cast<size_t>(collected.GetCount()));
  for (Int32 i = 0; i < collected.GetCount(); ++i) {
    auto* const element = dynamic_cast<BaseObject*>(collected.GetNode(i));
    if (!element || !Renders(*element)) continue;
    if (element->GetType() == kSparvoObjectId) {
      items.push_back({element, element, i});
    } else if (BaseObject* const settings = SettingsObjectOf(*element)) {
      items.push_back({element, settings, i});
    }
  }
  ReadEachItem(items, [](RenderItem& item) {
    if (!IsCloud(item)) {
      item.points = SplattedPointsOf(*item.element, *item.settings);
      return;
    }
    item.splatted = item.element->GetDataInstance()->GetInt32(objparam::kOutputMode) == 0;
    if (item.splatted) item.cloud = item.element->GetNodeData<SparvoObject>();
  });
  // A look-up may copy a record into the store: the records are found one after the other.
  CloudRecordFinder records;
  for (RenderItem& item : items)
    if (item.cloud) item.record = records.Find(*item.cloud, item.element);
  ReadEachItem(items, [](RenderItem& item) {
    if (item.record) item.points = CountCloudPoints(*item.record);
  });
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
  if (!IsCloud(item) || !item.splatted) return true;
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

// Builds one item's splats; its point requests take the record found when the objects were collected,
// and its range found once, on the thread that builds it.
Int32 BuildItem(Int32& keep, BaseDocument& document, const RenderItem& item, SplatArray& splats,
                DescriptorArray& descriptors, BaseThread* thread) {
  std::optional<HeldRequestScope> held;
  if (item.record) held.emplace(*item.cloud, *item.element, *item.record);
  return BuildObjectSplats(keep, document, *item.settings, IsCloud(item) ? nullptr : item.element, splats,
                           descriptors, thread);
}

// The host makes a document's views when they are first asked for: they are made here, before the
// builds look for the view's camera side by side.
void PrepareSharedReads(BaseDocument& document, const std::vector<RenderItem>& items) {
  ActiveViewCamera(document);
  for (const RenderItem& item : items)
    if (BaseDocument* const own = item.settings->GetDocument()) ActiveViewCamera(*own);
}

// What one object of a piece built: where its splats end in the piece's splats, the index of the
// descriptor it added to the piece's (-1 none), its keep count and its result.
struct BuiltObject {
  Int splatsEnd = 0;
  Int descriptor = -1;
  Int32 keep = 0;
  Int32 result = 0;
};

// Consecutive objects of a run built one after the other into arrays of their own.
struct BuiltPiece {
  size_t first = 0;
  size_t end = 0;
  SplatArray splats;
  DescriptorArray descriptors;
  std::vector<BuiltObject> objects;
};

// A piece of a run takes objects until it holds this many points, so that a thread builds many small
// objects into one array.
constexpr Int64 kPointsPerPiece = Int64(1) << 13;

// The pieces of the run [first, end), each of consecutive objects.
std::vector<BuiltPiece> PiecesOf(const std::vector<RenderItem>& items, size_t first, size_t end) {
  std::vector<BuiltPiece> pieces;
  Int64 points = 0;
  for (size_t i = first; i < end; ++i) {
    if (pieces.empty() || points >= kPointsPerPiece) {
      pieces.emplace_back().first = i;
      points = 0;
    }
    pieces.back().end = i + 1;
    points += std::max<Int64>(items[i].points, 1);
  }
  return pieces;
}

// Builds the objects of a piece one after the other without polling for a break; after an object that
// answers other than 0 no further object of the piece is built.
void BuildPiece(BaseDocument& document, const std::vector<RenderItem>& items, BuiltPiece& piece) {
  Int64 points = 0;
  for (size_t i = piece.first; i < piece.end; ++i)
    points += items[i].points;
  piece.splats.EnsureCapacity(points);  // without it the array grows
  piece.objects.reserve(piece.end - piece.first);
  for (size_t i = piece.first; i < piece.end; ++i) {
    BuiltObject& object = piece.objects.emplace_back();
    const Int descriptors = piece.descriptors.GetCount();
    object.result = BuildItem(object.keep, document, items[i], piece.splats, piece.descriptors, nullptr);
    object.splatsEnd = piece.splats.GetCount();
    if (piece.descriptors.GetCount() > descriptors) object.descriptor = descriptors;
    if (object.result != 0) return;
  }
}

// Builds the pieces side by side on the job system's threads.
void BuildPieces(BaseDocument& document, const std::vector<RenderItem>& items,
                 std::vector<BuiltPiece>& pieces) {
  maxon::ParallelFor::Dynamic(
      0, static_cast<Int>(pieces.size()),
      [&](Int i) { BuildPiece(document, items, pieces[static_cast<size_t>(i)]); },
      maxon::PARALLELFOR_USEMAXIMUMTHREADS, 1);
}

// Where the splats of an appended object come from, where they go in the array and their descriptor.
struct SplatCopy {
  const SplatRecord* from = nullptr;
  Int count = 0;
  Int to = 0;
  UInt16 descriptor = 0;
};

// Appends an object of a piece as its build would have appended it: its descriptor takes the next index
// (1 when none is left) and the array makes room for its splats, which CopyAppended fills.
Int32 AppendBuilt(const BuiltPiece& piece, size_t object, SplatArray& splats, DescriptorArray& descriptors,
                  std::vector<SplatCopy>& copies) {
  const BuiltObject& built = piece.objects[object];
  if (built.result != 0 || built.descriptor < 0) return built.result;
  if (descriptors.GetCount() >= kMaxSplatDescriptors ||
      !descriptors.Append(piece.descriptors[built.descriptor]))
    return 1;
  const Int begin = object == 0 ? 0 : piece.objects[object - 1].splatsEnd;
  const Int count = built.splatsEnd - begin;
  const Int oldCount = splats.GetCount();
  if (!splats.Resize(oldCount + count, maxon::COLLECTION_RESIZE_FLAGS::ON_GROW_UNINITIALIZED)) return 0;
  copies.push_back(
      {piece.splats.GetFirst() + begin, count, oldCount, static_cast<UInt16>(descriptors.GetCount() - 1)});
  return 0;
}

// Writes the appended objects' splats side by side on the job system's threads, each with its
// descriptor.
void CopyAppended(const std::vector<SplatCopy>& copies, SplatArray& splats) {
  maxon::ParallelFor::Dynamic(
      0, static_cast<Int>(copies.size()),
      [&](Int i) {
        const SplatCopy& copy = copies[static_cast<size_t>(i)];
        SplatRecord* const to = std::copy(copy.from, copy.from + copy.count, splats.GetFirst() + copy.to);
        for (SplatRecord* splat = to - copy.count; splat != to; ++splat)
          splat->descriptor = copy.descriptor;
      },
      maxon::PARALLELFOR_USEMAXIMUMTHREADS, 1);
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
    if (!shown && preparingText && IsCloud(item) && item.points > kPointsShowingProgress) {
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
      std::vector<BuiltPiece> pieces = PiecesOf(items, next, end);
      BuildPieces(document, items, pieces);
      std::vector<SplatCopy> copies;
      Int32 result = 0;
      for (size_t p = 0; p < pieces.size() && result == 0; ++p) {
        const BuiltPiece& piece = pieces[p];
        for (size_t i = 0; i < piece.objects.size() && result == 0; ++i) {
          showProgress(items[piece.first + i]);
          keep += piece.objects[i].keep;
          result = AppendBuilt(piece, i, hook.splats, descriptors, copies);
        }
      }
      CopyAppended(copies, hook.splats);
      if (result != 0) return result;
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
