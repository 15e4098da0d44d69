#include "store/merged_keys.h"

#include <unordered_map>
#include <unordered_set>

#include "object/sparvo_object.h"
#include "store/data_key.h"
#include "store/point_cloud_collection.h"
#include "store/record_keys.h"

namespace {

// The first new key of each old key that a record of the merged file gave up.
using KeyChanges = std::unordered_map<Int32, Int32>;

// A file may bring many records under keys the store holds: the keys of the records before the one
// looked at are kept in a set, and the free keys come from one search that goes on, so that settling
// takes time in proportion to the records.
KeyChanges RekeyTakenRecords(SparvoDataHook& hook, Int firstRead) {
  KeyChanges changes;
  CloudRecordArray& records = hook.GetRecords();
  std::unordered_set<Int32> heldBefore;
  for (Int i = 0; i < firstRead && i < records.GetCount(); ++i) {
    if (records[i]) heldBefore.insert(records[i]->key);
  }
  FreeDataKeys freeKeys(hook);
  for (Int i = firstRead; i < records.GetCount(); ++i) {
    CloudRecord* const record = records[i].get();
    if (!record) continue;
    if (heldBefore.contains(record->key)) {
      const Int32 fresh = freeKeys.Take();
      changes.emplace(record->key, fresh);
      record->key = fresh;
    }
    heldBefore.insert(record->key);
  }
  return changes;
}

}  // namespace

void SettleMergedKeys(SparvoDataHook& hook, Int firstRead, const PointCloudCollection& objects) {
  const KeyChanges changes = RekeyTakenRecords(hook, firstRead);
  for (Int32 i = 0; i < objects.GetCount(); ++i) {
    BaseList2D* const node = objects.GetNode(i);
    if (!node || node->GetType() != kSparvoObjectId) continue;
    SparvoObject& object = *node->GetNodeData<SparvoObject>();
    if (!object.TakeMergedMark()) continue;
    const auto change = changes.find(object.GetDataKey());
    if (change != changes.end()) SetDataKey(object, node, change->second);
  }
}
