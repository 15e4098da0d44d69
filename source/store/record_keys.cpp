#include "store/record_keys.h"

#include <limits>

#include "object/object_parameters.h"
#include "store/point_cloud_collection.h"

namespace {

Int32 NextKey(Int32 key) {
  return key == std::numeric_limits<Int32>::max() ? 0 : key + 1;
}

void RemoveEmptyEntries(CloudRecordArray& records) {
  Int kept = 0;
  for (Int i = 0; i < records.GetCount(); ++i) {
    if (records[i]) records[kept++] = std::move(records[i]);
  }
  records.Resize(kept);
}

}  // namespace

Int32 FindFreeDataKey(const SparvoDataHook& hook) {
  return FreeDataKeys(hook).Take();
}

FreeDataKeys::FreeDataKeys(const SparvoDataHook& hook) {
  for (const CloudRecordRef& record : hook.GetRecords()) {
    if (record) held_.insert(record->key);
  }
}

Int32 FreeDataKeys::Take() {
  const Int32 timer = GeGetTimer();
  Int32 key = handedOut_ && timer == lastTimer_ ? NextKey(lastKey_) : timer;
  while (key == kNoCloudKey || held_.contains(key))
    key = NextKey(key);
  held_.insert(key);
  handedOut_ = true;
  lastTimer_ = timer;
  lastKey_ = key;
  return key;
}

CloudRecord* AddCloudRecord(SparvoDataHook& hook, Int32 key) {
  CloudRecordRef record(NewObjClear<CloudRecord>());
  if (!record) return nullptr;
  InitCloudRecord(*record);
  record->key = key;
  CloudRecordRef* const entry = hook.GetRecords().Append(std::move(record));
  return entry ? entry->get() : nullptr;
}

CloudRecord* FindCloudRecord(SparvoDataHook& hook, Int32 key) {
  for (CloudRecordRef& record : hook.GetRecords()) {
    if (record && record->key == key) return record.get();
  }
  return nullptr;
}

Int32 MarkLiveCloudRecords(SparvoDataHook& hook, BaseDocument* document) {
  if (!document) return 0;
  RemoveEmptyEntries(hook.GetRecords());
  for (CloudRecordRef& record : hook.GetRecords())
    record->marked = false;
  const PointCloudCollection collection(*document);
  Int32 marked = 0;
  for (Int32 i = 0; i < collection.GetCount(); ++i) {
    BaseList2D* const node = collection.GetNode(i);
    if (!node) continue;
    const BaseContainer& data = *node->GetDataInstance();
    if (data.GetType(objparam::kDataKey) != DA_LONG) continue;
    CloudRecord* const record = FindCloudRecord(hook, data.GetInt32(objparam::kDataKey));
    if (!record || record->marked) continue;
    record->marked = true;
    ++marked;
  }
  return marked;
}
