/*
 * Scans the picked list once and keeps the point-cloud object with the smallest depth strictly
 * between 0 and 1.
 */
#include "snap/snap_candidates.h"

#include "object/sparvo_object.h"

SnapCandidate NearestPickedCloud(const C4DObjectList& list) {
  SnapCandidate best;
  for (Int32 i = 0; i < list.GetCount(); ++i) {
    BaseObject* const op = list.GetObject(i);
    const Float z = list.GetZ(i);
    if (!op || op->GetType() != kSparvoObjectId || !(z > 0.0 && z < 1.0)) continue;
    if (!best.object || z < best.depth) best = {op, z};
  }
  return best;
}
