#include "render/render_objects.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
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
// with (itself for a point-cloud object) and that one's document, its place among the collected
// objects and the most splats it can give; for a point-cloud object whether it renders splats (output
// mode 0) and, when it does, its record, found once for its build. The members have no initialisers,
// so that an array of items can be made without writing it (an item made from braces starts at zero).
struct RenderItem {
  BaseObject* element;
  BaseObject* settings;
  BaseDocument* document;
  Int32 index;
  Int64 points;
  SparvoObject* cloud;
  CloudRecord* record;
  Bool splatted;
};

// The items that render, in an array that the side-by-side reads write first, each item on the thread
// that reads it: thousands of items on fresh pages are not written on one thread before.
struct RenderItems {
  std::unique_ptr<RenderItem[]> array;
  std::span<RenderItem> items;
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

// Calls read(i) for every i in [0, count) side by side on the job system's threads: with thousands of
// objects each read waits on memory, and the waits overlap.
template <typename Read>
void ReadSideBySide(Int count, const Read& read) {
  constexpr Int kReadsPerJob = 64;
  maxon::ParallelFor::Dynamic(0, count, read, maxon::PARALLELFOR_USEMAXIMUMTHREADS, kReadsPerJob);
}

// The collected object as it renders, with the record of a point-cloud object that the stores' tables
// hold; an item without element when it does not render.
RenderItem ItemOf(const PointCloudCollection& collected, Int32 index, const CloudRecordFinder& records) {
  auto* const element = dynamic_cast<BaseObject*>(collected.GetNode(index));
  if (!element || !Renders(*element)) return {};
  if (element->GetType() != kSparvoObjectId) {
    BaseObject* const settings = SettingsObjectOf(*element);
    if (!settings) return {};
    return {element, settings, settings->GetDocument(), index, SplattedPointsOf(*element, *settings)};
  }
  RenderItem item{element, element, element->GetDocument(), index};
  item.splatted = element->GetDataInstance()->GetInt32(objparam::kOutputMode) == 0;
  if (!item.splatted) return item;
  item.cloud = element->GetNodeData<SparvoObject>();
  item.record = records.FindHeld(*item.cloud, item.element);
  if (item.record) item.points = CountCloudPoints(*item.record);
  return item;
}

RenderItems RenderItemsOf(const BaseDocument& document, const PointCloudCollection& collected) {
  // Every object is read side by side, each in one go while its memory is at hand, and the records that
  // the stores hold are found with it; a look-up that goes further may copy a record into the store, so
  // those are made afterwards, one after the other, in order.
  CloudRecordFinder records;
  records.ReadTables(&document);
  const auto count = static_cast<size_t>(std::max(collected.GetCount(), 0));
  RenderItems read{std::make_unique_for_overwrite<RenderItem[]>(count)};
  ReadSideBySide(static_cast<Int>(count), [&](Int i) {
    read.array[static_cast<size_t>(i)] = ItemOf(collected, static_cast<Int32>(i), records);
  });
  RenderItem* const end = std::remove_if(read.array.get(), read.array.get() + count,
                                         [](const RenderItem& item) { return !item.element; });
  read.items = {read.array.get(), end};
  for (RenderItem& item : read.items) {
    if (!item.cloud || item.record) continue;
    item.record = records.Find(*item.cloud, item.element);
    if (item.record) item.points = CountCloudPoints(*item.record);
  }
  return read;
}

// Objects of at most this many points build side by side on the job system's threads, each on one
// thread; a larger object builds alone and spreads its own build over the threads.
constexpr Int64 kSmallObjectPoints = Int64(1) << 15;
// The most points of one run of small objects built side by side: a break is looked for between runs.
constexpr Int64 kPointsPerRun = Int64(1) << 20;

// Whether the item's build only reads what the builds beside it read or write: a small object; for a
// point-cloud object that renders splats one whose record was found already (a look-up may copy a
// record into the store); and, unless it is a point-cloud object that renders none, one whose settings
// object is not below another point-cloud object: the build reads the box of the outermost one, which
// that one's own build writes (and a cloud's requests would look up that one's record).
Bool BuildsAlongside(const RenderItem& item) {
  if (item.points > kSmallObjectPoints) return false;
  if (IsCloud(item) && !item.splatted) return true;
  const BaseObject* const up = item.settings->GetUp();
  if (up && up->GetType() == kSparvoObjectId) return false;
  return !IsCloud(item) || item.record;
}

// The end of the run of items from `first` on that build side by side: the run stops before an item
// that builds alone, past the points of a run, and before a second cloud of one record (their builds
// set the record's layer extents).
size_t RunEnd(std::span<const RenderItem> items, size_t first) {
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
void PrepareSharedReads(BaseDocument& document, std::span<const RenderItem> items) {
  ActiveViewCamera(document);
  const BaseDocument* prepared = &document;
  for (const RenderItem& item : items) {
    if (item.document && item.document != prepared) ActiveViewCamera(*item.document);
    prepared = item.document;
  }
}

// Builds one item's splats into its place in an array that holds them already (see BuildItem).
Int32 BuildItemAt(Int32& keep, BaseDocument& document, const RenderItem& item, const SplatPlace& place,
                  Int& written, DescriptorArray& descriptors) {
  std::optional<HeldRequestScope> held;
  if (item.record) held.emplace(*item.cloud, *item.element, *item.record);
  return BuildObjectSplatsAt(keep, document, *item.settings, IsCloud(item) ? nullptr : item.element, place,
                             written, descriptors);
}

// What one object of a piece built: where its splats end after the piece's place, the index of the
// descriptor it added to the piece's (-1 none), its keep count and its result.
struct BuiltObject {
  Int splatsEnd = 0;
  Int descriptor = -1;
  Int32 keep = 0;
  Int32 result = 0;
};

// Consecutive objects of a run built one after the other into the splat array, from the piece's place
// on. The place holds room for every point of the piece's objects, after the room of the pieces before
// it, and the piece's descriptors take the indices that follow those of the pieces before it if every
// object with points adds one: when each object keeps every point and adds its descriptor, its splats
// are where they stay.
struct BuiltPiece {
  size_t first = 0;
  size_t end = 0;
  Int place = 0;
  Int room = 0;
  Int firstDescriptor = 0;
  DescriptorArray descriptors;
  std::vector<BuiltObject> objects;
  Bool overflowed = false;  // an object kept more points than its item counted
};

// A piece of a run takes objects until it holds this many points, so that a thread builds many small
// objects one after the other.
constexpr Int64 kPointsPerPiece = Int64(1) << 12;

// The pieces of the run [first, end), each of consecutive objects, placed from `place` on with their
// descriptors from `firstDescriptor` on.
std::vector<BuiltPiece> PiecesOf(std::span<const RenderItem> items, size_t first, size_t end, Int place,
                                 Int firstDescriptor) {
  std::vector<BuiltPiece> pieces;
  Int64 points = 0;
  for (size_t i = first; i < end; ++i) {
    if (pieces.empty() || points >= kPointsPerPiece) {
      BuiltPiece& piece = pieces.emplace_back();
      piece.first = i;
      piece.place = place;
      piece.firstDescriptor = firstDescriptor;
      points = 0;
    }
    BuiltPiece& piece = pieces.back();
    piece.end = i + 1;
    piece.room += items[i].points;
    place += items[i].points;
    if (items[i].points > 0) ++firstDescriptor;
    points += std::max<Int64>(items[i].points, 1);
  }
  return pieces;
}

// Builds the objects of a piece one after the other without polling for a break; after an object that
// answers other than 0 no further object of the piece is built.
void BuildPiece(BaseDocument& document, std::span<const RenderItem> items, SplatArray& splats,
                BuiltPiece& piece) {
  piece.objects.reserve(piece.end - piece.first);
  piece.descriptors.EnsureCapacity(static_cast<Int>(piece.end - piece.first));  // else it grows as it goes
  Int used = 0;
  for (size_t i = piece.first; i < piece.end; ++i) {
    BuiltObject& object = piece.objects.emplace_back();
    const Int descriptors = piece.descriptors.GetCount();
    const SplatPlace place{splats.begin() + piece.place + used, piece.room - used, piece.firstDescriptor};
    Int written = 0;
    object.result = BuildItemAt(object.keep, document, items[i], place, written, piece.descriptors);
    used += written;
    object.splatsEnd = used;
    if (piece.descriptors.GetCount() > descriptors) {
      object.descriptor = descriptors;
      // A build that adds its descriptor and writes no splat found no room.
      if (written == 0) piece.overflowed = true;
    }
    if (object.result != 0 || piece.overflowed) return;
  }
}

// Builds the pieces side by side on the job system's threads; false when an object did not fit its
// place.
Bool BuildPieces(BaseDocument& document, std::span<const RenderItem> items, SplatArray& splats,
                 std::vector<BuiltPiece>& pieces) {
  maxon::ParallelFor::Dynamic(
      0, static_cast<Int>(pieces.size()),
      [&](Int i) { BuildPiece(document, items, splats, pieces[static_cast<size_t>(i)]); },
      maxon::PARALLELFOR_USEMAXIMUMTHREADS, 1);
  return std::none_of(pieces.begin(), pieces.end(), [](const BuiltPiece& piece) { return piece.overflowed; });
}

// An object's splats that are not yet where they belong: where they are, how many, where they go and
// the descriptor index they take.
struct SplatMove {
  Int from = 0;
  Int count = 0;
  Int to = 0;
  UInt16 descriptor = 0;
};

// What the objects of a run that are appended add: the splats and descriptors appended so far, how many
// of each piece's descriptors they take, and the splats that are not yet where they belong.
struct Appended {
  Int splats = 0;
  Int descriptors = 0;
  std::vector<Int> descriptorsOfPiece;
  std::vector<SplatMove> moves;
};

// Appends an object of a piece as its build would have appended it: its descriptor takes the next index
// (answers 1 when none is left) and its splats follow the splats appended so far; where they or their
// descriptor index are not so yet, a move is noted.
Int32 AppendBuilt(const BuiltPiece& piece, size_t pieceIndex, size_t object, Appended& appended) {
  const BuiltObject& built = piece.objects[object];
  if (built.result != 0 || built.descriptor < 0) return built.result;
  if (appended.descriptors >= kMaxSplatDescriptors) return 1;
  const Int descriptor = appended.descriptors++;
  appended.descriptorsOfPiece[pieceIndex] = built.descriptor + 1;
  const Int begin = object == 0 ? 0 : piece.objects[object - 1].splatsEnd;
  const Int count = built.splatsEnd - begin;
  const Int from = piece.place + begin;
  if (from != appended.splats || descriptor != piece.firstDescriptor + built.descriptor)
    appended.moves.push_back({from, count, appended.splats, static_cast<UInt16>(descriptor)});
  appended.splats += count;
  return 0;
}

// Appends the descriptors the appended objects took, each piece's side by side after those of the pieces
// before it (the first pages of thousands of descriptors are many); false without memory.
Bool AppendDescriptors(const std::vector<BuiltPiece>& pieces, const Appended& appended,
                       DescriptorArray& descriptors) {
  const Int base = descriptors.GetCount();
  if (!descriptors.Resize(appended.descriptors, maxon::COLLECTION_RESIZE_FLAGS::ON_GROW_UNINITIALIZED))
    return false;
  std::vector<Int> starts(pieces.size());
  Int start = base;
  for (size_t p = 0; p < pieces.size(); ++p) {
    starts[p] = start;
    start += appended.descriptorsOfPiece[p];
  }
  maxon::ParallelFor::Dynamic(
      0, static_cast<Int>(pieces.size()),
      [&](Int p) {
        const auto piece = static_cast<size_t>(p);
        const ObjectRenderDescriptor* const first = pieces[piece].descriptors.GetFirst();
        std::copy(first, first + appended.descriptorsOfPiece[piece], descriptors.GetFirst() + starts[piece]);
      },
      maxon::PARALLELFOR_USEMAXIMUMTHREADS, 1);
  return true;
}

// Moves the splats of the moves into place, in order: a move only ever goes down the array, to where
// the splats of earlier moves have been taken away already.
void ApplyMoves(const std::vector<SplatMove>& moves, SplatArray& splats) {
  SplatRecord* const first = splats.begin();
  for (const SplatMove& move : moves) {
    SplatRecord* const to = std::copy(first + move.from, first + move.from + move.count, first + move.to);
    for (SplatRecord* splat = to - move.count; splat != to; ++splat)
      splat->descriptor = move.descriptor;
  }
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
  const RenderItems read = RenderItemsOf(document, collected);
  const std::span<const RenderItem> items = read.items;
  // The array takes its memory once for the most splats the objects can give, instead of growing
  // object by object (and moving every earlier splat) while thousands of small objects are built.
  Int64 mostSplats = 0;
  for (const RenderItem& item : items)
    mostSplats += item.points;
  hook.splats.EnsureCapacity(hook.splats.GetCount() + mostSplats);  // without it the array grows
  // Likewise the descriptors: one for each object at most, up to the most that splats can address.
  descriptors.EnsureCapacity(
      std::min<Int>(kMaxSplatDescriptors, descriptors.GetCount() + static_cast<Int>(items.size())));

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
  size_t alone = 0;  // the items before this one build alone
  for (size_t next = 0; next < items.size();) {
    // A run of small objects builds side by side until a break is asked for; from then on every
    // object builds alone, adding what it builds before it sees the break.
    const size_t end = broken || next < alone ? next : RunEnd(items, next);
    if (end - next > 1 && !(broken = thread && thread->TestBreak())) {
      const Int base = hook.splats.GetCount();
      Int64 room = 0;
      for (size_t i = next; i < end; ++i)
        room += items[i].points;
      std::vector<BuiltPiece> pieces = PiecesOf(items, next, end, base, descriptors.GetCount());
      // Without room for every point of the run, or when an object kept more points than its item
      // counted, the run builds one object after the other.
      if (!hook.splats.Resize(base + room, maxon::COLLECTION_RESIZE_FLAGS::ON_GROW_UNINITIALIZED) ||
          !BuildPieces(document, items, hook.splats, pieces)) {
        hook.splats.Resize(base);
        alone = end;
        continue;
      }
      Appended appended{base, descriptors.GetCount(), std::vector<Int>(pieces.size())};
      Int32 result = 0;
      for (size_t p = 0; p < pieces.size() && result == 0; ++p) {
        const BuiltPiece& piece = pieces[p];
        for (size_t i = 0; i < piece.objects.size() && result == 0; ++i) {
          showProgress(items[piece.first + i]);
          keep += piece.objects[i].keep;
          result = AppendBuilt(piece, p, i, appended);
        }
      }
      if (!AppendDescriptors(pieces, appended, descriptors)) {
        hook.splats.Resize(base);
        return 1;
      }
      ApplyMoves(appended.moves, hook.splats);
      hook.splats.Resize(appended.splats);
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
