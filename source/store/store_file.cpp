/*
 * Turns the document's cloud store into a HyperFile stream and back, value by value: a level, a
 * record count, then each record's key and sets, each set's layers, and each layer's point arrays,
 * box, reserved floats, settings and scan frame. The writers and readers walk the same order, so a
 * change on one side must be made on the other as well. Every count read from the stream is
 * checked against the bytes left before anything is allocated for it, and the items are then read
 * in growing steps. StoreProgress drives the status bar, counting points while writing and stream
 * bytes while reading.
 */
#include "store/store_file.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "module/progress_threshold.h"
#include "module/release.h"
#include "store/sparvo_data_hook.h"

namespace {

// The fewest bytes a tagged value takes in the stream: the smallest count of things to come must fit
// into what the stream has left before anything is allocated for it.
constexpr Int64 kInt32ValueBytes = 1 + sizeof(Int32);
// A record needs at least its key and its set count, which is 10 bytes. With 1000 bytes left, no
// more than 100 records can be announced.
constexpr Int64 kRecordMinBytes = 2 * kInt32ValueBytes;  // key and set count
// Bytes of one point across the arrays: 24 of position, 12 of colour and 2 for each word, 40 in
// all.
constexpr Int64 kPointBytes = 3 * sizeof(Float64) + 3 * sizeof(Float32) + 2 * sizeof(UInt16);

// A count read from the stream that cannot be right: negative, or more items of minBytes each than
// the stream still holds.
Bool IsImpossibleCount(HyperFile& hf, Int32 count, Int64 minBytes) {
  // Dividing instead of multiplying keeps the check from overflowing. With 1000 bytes left and
  // 40-byte points, a count of 25 passes and 26 fails.
  return count < 0 || count > hf.GetRemaining() / minBytes;
}

// Arrays carry three coordinates per point in an Int32 element count.
Bool FitsCoordinateCount(Int32 points) {
  // The highest count allowed is 715827882, whose 2147483646 coordinates still fit an Int32.
  return points >= 0 && points <= std::numeric_limits<Int32>::max() / 3;
}

// Reads count items that the stream announces, making room for them in doubling steps, so that what
// is allocated never runs far ahead of what was actually read.
template <typename Grow, typename ReadItem>
Bool ReadInSteps(Int32 count, Grow grow, ReadItem readItem) {
  constexpr Int32 kFirstStep = 32;
  Int32 done = 0;
  while (done < count) {
    // For 100 items the steps are 32, 32 and 36. Each later step equals what is already done, so
    // before a read at most twice the items read so far are allocated.
    const Int32 step = std::min(count - done, std::max(kFirstStep, done));
    if (!grow(step)) return false;
    for (Int32 i = done; i < done + step; ++i) {
      if (!readItem(i)) return false;
    }
    done += step;
  }
  return true;
}

Bool WriteFloats(HyperFile& hf, std::initializer_list<Float64> values) {
  for (const Float64 value : values) {
    if (!hf.WriteFloat(value)) return false;
  }
  return true;
}

Bool ReadFloats(HyperFile& hf, std::initializer_list<Float64*> targets) {
  for (Float64* const target : targets) {
    if (!hf.ReadFloat(target)) return false;
  }
  return true;
}

Bool WriteCount(HyperFile& hf, Int64 count) {
  // A count beyond the Int32 range cannot be stored, so the stream is marked failed instead of
  // being given a cut-down number.
  if (count > std::numeric_limits<Int32>::max()) {
    hf.SetError(FILEERROR::WRITE);
    return false;
  }
  return hf.WriteInt32(static_cast<Int32>(count));
}

// The point arrays in stream order: positions, colours, point words, spare words.
Bool WritePointArrays(HyperFile& hf, const CacheLayer& layer, StoreProgress* progress) {
  const Int32 n = layer.count;
  // Reports each array as it is written, weighted by its share of a point's 40 bytes. For 1000
  // points the count shown goes 600, 900, 950, 1000.
  const auto wrote = [progress, n](Int64 bytesPerPoint) {
    if (progress) progress->Written(n, bytesPerPoint, kPointBytes);
    return true;
  };
  return hf.WriteArray(layer.positions, HYPERFILEARRAY::REAL, sizeof(Float64), 3 * n) &&
         wrote(3 * sizeof(Float64)) &&
         hf.WriteArray(layer.colours, HYPERFILEARRAY::SREAL, sizeof(Float32), 3 * n) &&
         wrote(3 * sizeof(Float32)) &&
         hf.WriteArray(layer.pointWords, HYPERFILEARRAY::WORD, sizeof(UInt16), n) && wrote(sizeof(UInt16)) &&
         hf.WriteArray(layer.spareWords, HYPERFILEARRAY::WORD, sizeof(UInt16), n) && wrote(sizeof(UInt16));
}

// Reads the arrays in stream order; what a failed read leaves unread is zero, so a layer never holds
// undefined points.
Bool ReadPointArrays(HyperFile& hf, CacheLayer& layer, StoreProgress* progress) {
  const Int32 n = layer.count;
  struct Target {
    void* data;
    HYPERFILEARRAY type;
    Int32 elementSize;
    Int32 elements;
  };
  const Target targets[] = {
      {layer.positions, HYPERFILEARRAY::REAL, sizeof(Float64), 3 * n},
      {layer.colours, HYPERFILEARRAY::SREAL, sizeof(Float32), 3 * n},
      {layer.pointWords, HYPERFILEARRAY::WORD, sizeof(UInt16), n},
      {layer.spareWords, HYPERFILEARRAY::WORD, sizeof(UInt16), n},
  };
  for (size_t i = 0; i < std::size(targets); ++i) {
    if (hf.ReadArray(targets[i].data, targets[i].type, targets[i].elementSize, targets[i].elements)) {
      if (progress) progress->ReadTo(hf.GetPosition());
      continue;
    }
    // The failed array and every later one are zeroed, while the earlier ones keep what was read.
    for (size_t unread = i; unread < std::size(targets); ++unread)
      std::memset(targets[unread].data, 0,
                  static_cast<size_t>(targets[unread].elements) * targets[unread].elementSize);
    return false;
  }
  return true;
}

}  // namespace

// ---- progress ----

StoreProgress::~StoreProgress() {
  // The bar is cleared only when something was shown on it.
  if (shownPercent_ >= 0) StatusClear();
}

void StoreProgress::Begin() {
  if (total_ > 0) Show(0);
}

Bool StoreProgress::Shows() const {
  // Writing compares points, while reading compares stream bytes, taken at 40 bytes per point.
  return writing_ ? total_ > kPointsShowingProgress : total_ > kPointsShowingProgress * kPointBytes;
}

void StoreProgress::Written(Int64 count, Int64 bytesPerPoint, Int64 pointBytes) {
  writtenBytes_ += count * bytesPerPoint;
  // Points are derived from bytes, so a partly written layer counts in proportion.
  points_ = writtenBytes_ / pointBytes;
  if (total_ <= 0) return;
  Show(static_cast<Int32>(100 * points_ / total_));
}

void StoreProgress::ReadTo(Int64 position) {
  if (total_ <= 0) return;
  // Uses the bytes read since the store began, clamped to the total. With start 100, total 1000
  // and position 600, the bar shows 50 %.
  Show(static_cast<Int32>(100 * std::clamp<Int64>(position - start_, 0, total_) / total_));
}

void StoreProgress::LayerRead(Int64 count) {
  points_ += count;
}

void StoreProgress::Show(Int32 percent) {
  // The same percent is not drawn twice, and nothing is drawn for small stores.
  if (percent == shownPercent_ || !Shows()) return;
  shownPercent_ = percent;
  StatusSetBar(percent);
  if (writing_) {
    StatusSetText("Saving the points : " + String::IntToString(points_) + " of " +
                  String::IntToString(total_));
  } else {
    StatusSetText("Loading the points : " + String::IntToString(points_));
  }
}

// ---- writing ----

Bool WriteCloudStore(HyperFile& hf, const SparvoDataHook& hook, Int32 markedCount) {
  // The count written is the caller's, and the loops below write only marked records, so the two
  // must agree for the reader to stop at the right place.
  if (!hf.WriteInt32(kStoreFileLevel) || !hf.WriteInt32(markedCount)) return false;
  Int64 points = 0;
  // The progress total sums only the points of marked records, and a negative layer count adds
  // nothing.
  for (const CloudRecordRef& record : hook.GetRecords())
    if (record && record->marked)
      for (const CacheSet& set : record->sets)
        for (const CacheLayer& layer : set.layers)
          points += std::max(layer.count, 0);
  StoreProgress progress(true, points);
  progress.Begin();
  for (const CloudRecordRef& record : hook.GetRecords()) {
    if (record && record->marked && !WriteCloudRecord(hf, *record, &progress)) return false;
  }
  return true;
}

Bool WriteCloudRecord(HyperFile& hf, const CloudRecord& record, StoreProgress* progress) {
  // Key, then set count, in the order ReadCloudRecord reads them.
  if (!hf.WriteInt32(record.key) || !WriteCount(hf, record.sets.GetCount())) return false;
  for (const CacheSet& set : record.sets) {
    if (!WriteCacheSet(hf, set, progress)) return false;
  }
  return true;
}

Bool WriteCacheSet(HyperFile& hf, const CacheSet& set, StoreProgress* progress) {
  if (!WriteCount(hf, set.layers.GetCount())) return false;
  for (const CacheLayer& layer : set.layers)
    WriteCacheLayer(hf, layer, progress);
  return true;
}

Bool WriteCacheLayer(HyperFile& hf, const CacheLayer& layer, StoreProgress* progress) {
  if (!FitsCoordinateCount(layer.count)) {
    hf.SetError(FILEERROR::WRITE);
    return false;
  }
  if (!hf.WriteInt32(layer.count)) return false;
  // An empty layer is only its count, and the reader also stops after a zero count.
  if (layer.count == 0) return true;
  // A box that is not valid is written as two zero vectors, so the stream always holds both
  // corners.
  const Vector boxMin = layer.box.valid ? layer.box.min : Vector();
  const Vector boxMax = layer.box.valid ? layer.box.max : Vector();
  const LayerSettings& s = layer.settings;
  const auto& r = layer.reserved;
  // Order: point arrays, box corners, four reserved floats, eight settings, geo code, scan frame.
  // ReadCacheLayer reads them in this same order.
  return WritePointArrays(hf, layer, progress) && hf.WriteVector(boxMin) && hf.WriteVector(boxMax) &&
         WriteFloats(hf, {r[0], r[1], r[2], r[3]}) &&
         WriteFloats(hf, {s.maxY, s.minX, s.minY, s.maxX, s.minZ, s.maxZ, s.scale, s.aspect}) &&
         hf.WriteUInt16(s.geoCode) && WriteScanFrame(hf, layer.scanFrame);
}

Bool WriteScanFrame(HyperFile& hf, const ScanFrame& frame) {
  if (!hf.WriteMatrix(frame.viewMatrix)) return false;
  // After the view matrix comes each corner ray as two vectors, first then second.
  for (const ScanCornerRay& corner : frame.cornerRays) {
    if (!hf.WriteVector(corner.first) || !hf.WriteVector(corner.second)) return false;
  }
  return true;
}

// ---- reading ----

Bool ReadCloudRecords(HyperFile& hf, SparvoDataHook& hook) {
  Int32 level = 0;
  // A stream without a level, or with a lower one, holds no store, so the call answers true and
  // leaves the store unchanged.
  if (!hf.ReadInt32(&level) || level < kStoreFileLevel) return true;
  Int32 count = 0;
  if (!hf.ReadInt32(&count)) return true;
  if (release::kPrintStoreReadLines) GePrint("datahook Read " + String::IntToString(count));
  // A negative count, or one the rest of the stream cannot hold, fails before any record is made.
  if (IsImpossibleCount(hf, count, kRecordMinBytes)) return false;
  // Records carry no point total up front, so reading progress runs over the bytes left from here.
  StoreProgress progress(false, hf.GetRemaining(), hf.GetPosition());
  if (count > 0) progress.Begin();
  // The records read join those the store holds already (a merged file adds its clouds), each one
  // made only when the one before it was read.
  for (Int32 i = 0; i < count; ++i) {
    CloudRecordRef record(NewObjClear<CloudRecord>());
    if (!record) return false;
    InitCloudRecord(*record);
    // The reference stays valid after the move, since the array holds only the pointer and the
    // record itself does not move. Appending before reading keeps a partly read record in the
    // store.
    CloudRecord& read = *record;
    if (!hook.GetRecords().Append(std::move(record))) return false;
    if (!ReadCloudRecord(hf, read, &progress)) return false;
  }
  return true;
}

Bool ReadCloudRecord(HyperFile& hf, CloudRecord& record, StoreProgress* progress) {
  Int32 setCount = 0;
  if (!hf.ReadInt32(&record.key) || !hf.ReadInt32(&setCount)) return false;
  // Zero sets returns before the check, and a negative count fails it.
  if (setCount == 0) return true;
  if (IsImpossibleCount(hf, setCount, kInt32ValueBytes)) return false;
  // New sets go after any the record already holds, so item i lands at first + i.
  const Int first = record.sets.GetCount();
  return ReadInSteps(
      setCount, [&record](Int32 step) { return record.sets.Resize(record.sets.GetCount() + step); },
      [&hf, &record, first, progress](Int32 i) {
        return ReadCacheSet(hf, record.sets[first + i], progress);
      });
}

Bool ReadCacheSet(HyperFile& hf, CacheSet& set, StoreProgress* progress) {
  Int32 layerCount = 0;
  if (!hf.ReadInt32(&layerCount)) return false;
  if (layerCount == 0) return true;
  if (IsImpossibleCount(hf, layerCount, kInt32ValueBytes)) return false;
  // Layers are appended after the set's existing ones, and each step adds that many blank layers
  // at the end.
  const Int64 first = set.layers.GetCount();
  return ReadInSteps(
      layerCount, [&set](Int32 step) { return set.layers.Insert(set.layers.GetCount(), step, true, true); },
      [&hf, &set, first, progress](Int32 i) { return ReadCacheLayer(hf, set.layers[first + i], progress); });
}

Bool ReadCacheLayer(HyperFile& hf, CacheLayer& layer, StoreProgress* progress) {
  Int32 count = 0;
  if (!hf.ReadInt32(&count)) return false;
  // An empty layer is left untouched and nothing more is read for it, which matches the writer.
  if (count == 0) return true;
  // Both limits are checked before the arrays are allocated.
  if (!FitsCoordinateCount(count) || IsImpossibleCount(hf, count, kPointBytes)) return false;
  if (!AllocCacheLayerArrays(layer, count)) return false;
  // The count is set only once the arrays exist, so a failed allocation leaves the layer's count
  // as it was.
  layer.count = count;
  if (!ReadPointArrays(hf, layer, progress)) return false;
  // Counted only when all four arrays were read whole.
  if (progress) progress->LayerRead(count);
  Vector a;
  Vector b;
  if (!hf.ReadVector(&a)) return false;
  // The box is rebuilt from the two stored corners.
  layer.box.Reset();
  layer.box.Grow(a);
  if (!hf.ReadVector(&b)) return false;
  layer.box.Grow(b);
  LayerSettings& s = layer.settings;
  auto& r = layer.reserved;
  if (!ReadFloats(hf, {&r[0], &r[1], &r[2], &r[3]}) ||
      !ReadFloats(hf, {&s.maxY, &s.minX, &s.minY, &s.maxX, &s.minZ, &s.maxZ, &s.scale, &s.aspect}) ||
      !hf.ReadUInt16(&s.geoCode))
    return false;
  ReadScanFrame(hf, layer.scanFrame);
  return true;
}

Bool ReadScanFrame(HyperFile& hf, ScanFrame& frame) {
  if (!hf.ReadMatrix(&frame.viewMatrix)) return false;
  for (ScanCornerRay& corner : frame.cornerRays) {
    if (!hf.ReadVector(&corner.first) || !hf.ReadVector(&corner.second)) return false;
  }
  return true;
}
