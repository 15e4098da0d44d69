#include "store/record_lookup.h"

#include <limits>

#include "object/sparvo_object.h"
#include "store/data_key.h"
#include "store/record_keys.h"

namespace {

CloudRecord* RecordIn(const BaseDocument* document, Int32 key) {
  SparvoDataHook* const hook = GetSparvoDataHook(document);
  return hook ? FindCloudRecord(*hook, key) : nullptr;
}

Bool IsKeyHeldByAnother(const SparvoDataHook& hook, const CloudRecord& record, Int64 key) {
  for (const CloudRecordRef& other : hook.GetRecords()) {
    if (other && other.get() != &record && other->key == key) return true;
  }
  return false;
}

// The copy's key is its old key plus the timer; where that sum does not fit, means none or is held
// by another record of the store, the next free key serves, so two objects never share a record by
// accident.
Int32 KeyForCopy(const SparvoDataHook& hook, const CloudRecord& copy) {
  const Int64 sum = static_cast<Int64>(copy.key) + GeGetTimer();
  const Bool fits = sum >= std::numeric_limits<Int32>::min() && sum <= std::numeric_limits<Int32>::max();
  if (!fits || sum == kNoCloudKey || IsKeyHeldByAnother(hook, copy, sum)) return FindFreeDataKey(hook);
  return static_cast<Int32>(sum);
}

// Gives the object a private copy of a record that another open document holds.
CloudRecord* TakeCopy(SparvoObject& object, GeListNode* node, CloudRecord& found) {
  SparvoDataHook* const own = GetSparvoDataHook(node ? node->GetDocument() : nullptr);
  if (!own) return &found;
  CloudRecord* copy = FindCloudRecord(*own, found.key);
  if (!copy) copy = AddCloudRecord(*own, found.key);
  if (!copy) return &found;
  CopyCloudRecord(found, *copy);  // a partial copy still serves
  copy->key = KeyForCopy(*own, *copy);
  SetDataKey(object, node, copy->key);
  return copy;
}

}  // namespace

CloudRecord* GetCloudRecord(SparvoObject& object, GeListNode* node) {
  const Int32 key = object.GetDataKey();
  if (CloudRecord* const own = RecordIn(node ? node->GetDocument() : nullptr, key)) return own;
  if (CloudRecord* const active = RecordIn(GetActiveDocument(), key)) return active;
  for (BaseDocument* document = GetFirstDocument(); document; document = document->GetNext()) {
    if (CloudRecord* const found = RecordIn(document, key)) return TakeCopy(object, node, *found);
  }
  return nullptr;
}
