/*
 * Rekeys the records a merged scene file brought in wherever an earlier record of the store holds
 * the same key, and moves the merged point-cloud objects that held an old key onto its new one.
 */
#include "store/merged_keys.h"

#include <vector>

#include "object/sparvo_object.h"
#include "store/data_key.h"
#include "store/point_cloud_collection.h"
#include "store/record_keys.h"

namespace {

struct KeyChange {
  Int32 from;
  Int32 to;
};

// Checks every record before index, merged ones included, so of two merged records with one key
// the second is rekeyed too.
Bool IsHeldBefore(const CloudRecordArray& records, Int index, Int32 key) {
  for (Int i = 0; i < index; ++i) {
    if (records[i] && records[i]->key == key) return true;
  }
  return false;
}

std::vector<KeyChange> RekeyTakenRecords(SparvoDataHook& hook, Int firstRead) {
  std::vector<KeyChange> changes;
  CloudRecordArray& records = hook.GetRecords();
  for (Int i = firstRead; i < records.GetCount(); ++i) {
    CloudRecord* const record = records[i].get();
    if (!record || !IsHeldBefore(records, i, record->key)) continue;
    // The record takes its fresh key before the next search, so FindFreeDataKey sees that key as
    // held and never hands it out twice.
    const Int32 fresh = FindFreeDataKey(hook);
    changes.push_back({record->key, fresh});
    record->key = fresh;
  }
  return changes;
}

}  // namespace

void SettleMergedKeys(SparvoDataHook& hook, Int firstRead, const PointCloudCollection& objects) {
  const std::vector<KeyChange> changes = RekeyTakenRecords(hook, firstRead);
  for (Int32 i = 0; i < objects.GetCount(); ++i) {
    BaseList2D* const node = objects.GetNode(i);
    if (!node || node->GetType() != kSparvoObjectId) continue;
    SparvoObject& object = *node->GetNodeData<SparvoObject>();
    if (!object.TakeMergedMark()) continue;
    for (const KeyChange& change : changes) {
      if (object.GetDataKey() != change.from) continue;
      SetDataKey(object, node, change.to);
      break;
    }
  }
}
