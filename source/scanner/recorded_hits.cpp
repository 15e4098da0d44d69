#include "scanner/recorded_hits.h"

RecordedHits g_recordedHits;

void ResetRecordedHits(RecordedHits& hits) {
  hits.positions.Reset();
  hits.colours.Reset();
  hits.box.Reset();
}

void ReleaseRecordedHits() {
  ResetRecordedHits(g_recordedHits);
}
