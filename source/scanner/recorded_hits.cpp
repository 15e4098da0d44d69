/*
 * Keeps a recording render's hits in two parallel arrays plus a box, each operation under one
 * spinlock: render threads append, the hand-over counts and then takes the storage, and a reset
 * frees it. Entry i of the positions belongs with entry i of the colours.
 */
#include "scanner/recorded_hits.h"

RecordedHits g_recordedHits;

void ResetRecordedHits(RecordedHits& hits) {
  const maxon::ScopedLock hold(hits.lock);
  hits.positions.Reset();
  hits.colours.Reset();
  hits.box.Reset();
}

void ReleaseRecordedHits() {
  ResetRecordedHits(g_recordedHits);
}

void GrowHitBounds(BoundingBox& box, const Vector& point) {
  box.Grow(point);
}

Bool ReserveRecordedHits(RecordedHits& hits, Int count) {
  const maxon::ScopedLock hold(hits.lock);
  return hits.positions.EnsureCapacity(count) && hits.colours.EnsureCapacity(count);
}

Bool AppendRecordedHit(RecordedHits& hits, const Vector& position, const Vector32& colour) {
  const maxon::ScopedLock hold(hits.lock);
  const Int count = hits.positions.GetCount();
  if (hits.colours.GetCount() != count) return false;
  // Growth is asked of both arrays before either takes an entry, so they never part.
  const Int needed = count + 1;
  // Grows by half the current capacity, or to exactly what is needed if that is more: at capacity
  // 100 and count 100 it asks for 150.
  const auto room = [needed](auto& array) {
    if (needed <= array.GetCapacity()) return true;
    const Int grown = array.GetCapacity() + array.GetCapacity() / 2;
    return array.EnsureCapacity(grown > needed ? grown : needed);
  };
  if (!room(hits.positions) || !room(hits.colours)) return false;
  hits.positions.Append(position);
  hits.colours.Append(colour);
  GrowHitBounds(hits.box, position);
  return true;
}

Int CountRecordedHits(RecordedHits& hits) {
  const maxon::ScopedLock hold(hits.lock);
  return hits.colours.GetCount();
}

TakenRecordedHits TakeRecordedHits(RecordedHits& hits) {
  const maxon::ScopedLock hold(hits.lock);
  TakenRecordedHits taken;
  taken.count = hits.colours.GetCount();
  // Disconnect hands the storage over to the taker and leaves both arrays empty; the box is copied
  // out before it is reset.
  taken.positions = hits.positions.Disconnect();
  taken.colours = hits.colours.Disconnect();
  taken.box = hits.box;
  hits.box.Reset();
  return taken;
}
