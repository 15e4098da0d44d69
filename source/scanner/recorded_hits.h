// The module-wide store of the hit points and colours of a recording render. It lives as long as
// the module is loaded; PluginEnd empties it.
#pragma once

#include "c4d.h"
#include "geometry/bounding_box.h"

struct RecordedHits {
  maxon::BaseArray<Vector> positions;  // world space, in the order of appending
  maxon::BaseArray<Vector32> colours;  // colour i belongs to position i
  BoundingBox box;
};

extern RecordedHits g_recordedHits;

// Frees both arrays' storage and empties the box.
void ResetRecordedHits(RecordedHits& hits);

// Empties the module's store.
void ReleaseRecordedHits();
