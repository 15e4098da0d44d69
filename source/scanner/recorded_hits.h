// The module-wide store of the hit points and colours of a recording render. It lives as long as
// the module is loaded; PluginEnd empties it. Every operation takes its spinlock, so render threads
// append while another render may reset or take it.
#pragma once

#include "c4d.h"
#include "geometry/bounding_box.h"
#include "maxon/spinlock.h"

struct RecordedHits {
  maxon::Spinlock lock;
  maxon::BaseArray<Vector> positions;  // world space, in the order of appending
  maxon::BaseArray<Vector32> colours;  // colour i belongs to position i
  BoundingBox box;
};

extern RecordedHits g_recordedHits;

// Frees both arrays' storage and empties the box.
void ResetRecordedHits(RecordedHits& hits);
// Empties the module's store.
void ReleaseRecordedHits();
// Grows a hit box by a point (the first point sets it).
void GrowHitBounds(BoundingBox& box, const Vector& point);

// Makes room for count entries in both arrays; false when there is no memory for it.
Bool ReserveRecordedHits(RecordedHits& hits, Int count);
// Appends a hit point with its colour and grows the box: both entries or, without memory, neither.
Bool AppendRecordedHit(RecordedHits& hits, const Vector& position, const Vector32& colour);
// The number of recorded hits.
Int CountRecordedHits(RecordedHits& hits);

// What a recording leaves: the arrays' storage (the taker frees it with DeleteMem) and the box.
struct TakenRecordedHits {
  Vector* positions = nullptr;
  Vector32* colours = nullptr;
  Int count = 0;
  BoundingBox box;
};
// Moves the arrays and the box out of the store, which is empty afterwards.
TakenRecordedHits TakeRecordedHits(RecordedHits& hits);
