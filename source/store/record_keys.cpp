/*
 * Ties point-cloud objects to the cloud records of a document's store by data key. Free keys count
 * up from the host's timer; new records and copies are appended under them, and the object mirrors
 * its key through SetDataKey. Look-ups try the object's own store, then the active document's,
 * then every open one. CloudRecordFinder caches each store as a key-sorted table that it rereads
 * when the store's count changes.
 */
#include "store/record_keys.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "store/point_cloud_collection.h"

namespace {

// Wraps from the largest Int32 to 0, so a search for a free key never overflows: 2147483647 is
// followed by 0.
Int32 NextKey(Int32 key) {
  return key == std::numeric_limits<Int32>::max() ? 0 : key + 1;
}

// Moves the non-null entries to the front in their order and shrinks the array, so [A, null, B]
// becomes [A, B].
void RemoveEmptyEntries(CloudRecordArray& records) {
  Int kept = 0;
  for (Int i = 0; i < records.GetCount(); ++i) {
    if (records[i]) records[kept++] = std::move(records[i]);
  }
  records.Resize(kept);
}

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
  // The sum is taken in Int64 so it cannot overflow: a key of 2147483000 plus a timer of 1000
  // gives 2147484000, which does not fit, so a free key is searched instead.
  const Int64 sum = static_cast<Int64>(copy.key) + GeGetTimer();
  const Bool fits = sum >= std::numeric_limits<Int32>::min() && sum <= std::numeric_limits<Int32>::max();
  if (!fits || sum == kNoCloudKey || IsKeyHeldByAnother(hook, copy, sum)) return FindFreeDataKey(hook);
  return static_cast<Int32>(sum);
}

// Gives the object a private copy of a record that another open document holds.
CloudRecord* TakeCopy(DataKeyHolder& object, GeListNode* node, CloudRecord& found) {
  SparvoDataHook* const own = GetSparvoDataHook(node ? node->GetDocument() : nullptr);
  if (!own) return &found;
  CloudRecord* copy = FindCloudRecord(*own, found.key);
  // The new record starts under the found key and gets its own key only after CopyCloudRecord,
  // starting from the key the copy holds then.
  if (!copy) copy = AddCloudRecord(*own, found.key);
  if (!copy) return &found;
  CopyCloudRecord(found, *copy);  // a partial copy still serves
  copy->key = KeyForCopy(*own, *copy);
  SetDataKey(object, node, copy->key);
  return copy;
}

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
  // Made from the whole store, merged records included, so a fresh key never equals the key of a
  // merged record still to be checked.
  FreeDataKeys freeKeys(hook);
  for (Int i = firstRead; i < records.GetCount(); ++i) {
    CloudRecord* const record = records[i].get();
    if (!record) continue;
    if (heldBefore.contains(record->key)) {
      const Int32 fresh = freeKeys.Take();
      // emplace leaves an existing entry alone: when the document holds 7 and two merged records
      // hold 7, they become 7 to A and 7 to B, and only 7 to A is kept.
      changes.emplace(record->key, fresh);
      record->key = fresh;
    }
    // A merged record's final key joins the set, so a later merged record with the same key is
    // rekeyed as well.
    heldBefore.insert(record->key);
  }
  return changes;
}

}  // namespace

void SetDataKey(DataKeyHolder& object, GeListNode* node, Int32 key) {
  object.dataKey_ = key;
  if (node) node->SetParameter(DescID(kDataKeyParameter), GeData(key), DESCFLAGS_SET::NONE);
}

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
  // While the timer has not moved since the last key, the search goes on after that key: timer 500
  // with 500 and 501 held gives 502, and a second call at 500 starts at 503.
  Int32 key = handedOut_ && timer == lastTimer_ ? NextKey(lastKey_) : timer;
  while (key == kNoCloudKey || held_.contains(key))
    key = NextKey(key);
  // The key counts as held from now on, so a later call never hands it out again, even when the
  // timer moves back.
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

CloudRecord* AddFreshCloudRecord(const BaseDocument* document, DataKeyHolder& object, GeListNode* node) {
  SparvoDataHook* const hook = GetSparvoDataHook(document);
  if (!hook) return nullptr;
  const Int32 key = FindFreeDataKey(*hook);
  SetDataKey(object, node, key);
  return AddCloudRecord(*hook, key);
}

CloudRecord* AddCloudRecordCopy(const BaseDocument* document, const CloudRecord& source,
                                DataKeyHolder& object, GeListNode* node) {
  SparvoDataHook* const hook = GetSparvoDataHook(document);
  if (!hook) return nullptr;
  const Int32 key = FindFreeDataKey(*hook);
  CloudRecord* const copy = AddCloudRecord(*hook, key);
  if (!copy || !CopyCloudRecord(source, *copy)) return nullptr;
  SetDataKey(object, node, key);
  return copy;
}

CloudRecord* CloudRecordFinder::FindIn(const BaseDocument* document, Int32 key) {
  const SparvoDataHook* const hook = GetSparvoDataHook(document);
  if (!hook) return nullptr;
  const CloudRecordArray& records = hook->GetRecords();
  auto table = std::find_if(tables_.begin(), tables_.end(),
                            [hook](const StoreTable& each) { return each.hook == hook; });
  // A new table starts with a count of -1, which no store has, so it is read at once.
  if (table == tables_.end()) table = tables_.insert(tables_.end(), StoreTable{hook, -1, {}});
  // The store's count is the only test for staleness. It holds because stores may only gain
  // records meanwhile, and a copy appended by GetCloudRecord raises the count and forces a reread.
  if (table->records != records.GetCount()) {
    table->records = records.GetCount();
    table->first.clear();
    table->first.reserve(static_cast<size_t>(records.GetCount()));
    for (const CloudRecordRef& record : records) {
      if (record) table->first.emplace_back(record->key, record.get());
    }
    const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
    // stable_sort keeps the records of one key in store order and unique keeps the first of each
    // run, as FindCloudRecord would answer: keys [9, 4, 9] give (4) and the 9 at index 0.
    std::stable_sort(table->first.begin(), table->first.end(), byKey);
    const auto sameKey = [](const auto& a, const auto& b) { return a.first == b.first; };
    table->first.erase(std::unique(table->first.begin(), table->first.end(), sameKey), table->first.end());
  }
  return table->Lookup(key);
}

CloudRecord* CloudRecordFinder::StoreTable::Lookup(Int32 key) const {
  // Binary search for the first entry whose key is not below the wanted one; that entry is the
  // answer only when its key matches exactly.
  const auto found = std::lower_bound(first.begin(), first.end(), key,
                                      [](const auto& entry, Int32 wanted) { return entry.first < wanted; });
  return found != first.end() && found->first == key ? found->second : nullptr;
}

CloudRecord* CloudRecordFinder::Find(DataKeyHolder& object, GeListNode* node) {
  const Int32 key = object.GetDataKey();
  if (CloudRecord* const own = FindIn(node ? node->GetDocument() : nullptr, key)) return own;
  if (CloudRecord* const active = FindIn(GetActiveDocument(), key)) return active;
  // Only the search through every open document is left. It may append a copy to the object's own
  // store, and the raised count makes the next FindIn reread that table.
  return GetCloudRecord(object, node);
}

void CloudRecordFinder::ReadTables(const BaseDocument* document) {
  // These look-ups are made only to build the two tables; their answers are dropped.
  FindIn(document, kNoCloudKey);
  FindIn(GetActiveDocument(), kNoCloudKey);
}

CloudRecord* CloudRecordFinder::FindHeld(const DataKeyHolder& object, const GeListNode* node) const {
  const Int32 key = object.GetDataKey();
  for (const BaseDocument* const document : {node ? node->GetDocument() : nullptr, GetActiveDocument()}) {
    const SparvoDataHook* const hook = GetSparvoDataHook(document);
    if (!hook) continue;
    const auto table = std::find_if(tables_.begin(), tables_.end(),
                                    [hook](const StoreTable& each) { return each.hook == hook; });
    // A missing or stale table ends the search at once with nullptr, even for the object's own
    // document, because Find would read that table first.
    if (table == tables_.end() || table->records != hook->GetRecords().GetCount()) return nullptr;
    if (CloudRecord* const found = table->Lookup(key)) return found;
  }
  return nullptr;
}

CloudRecord* GetCloudRecord(DataKeyHolder& object, GeListNode* node) {
  const Int32 key = object.GetDataKey();
  if (CloudRecord* const own = RecordIn(node ? node->GetDocument() : nullptr, key)) return own;
  if (CloudRecord* const active = RecordIn(GetActiveDocument(), key)) return active;
  for (BaseDocument* document = GetFirstDocument(); document; document = document->GetNext()) {
    if (CloudRecord* const found = RecordIn(document, key)) return TakeCopy(object, node, *found);
  }
  return nullptr;
}

void SettleMergedKeys(SparvoDataHook& hook, Int firstRead, const PointCloudCollection& objects) {
  const KeyChanges changes = RekeyTakenRecords(hook, firstRead);
  for (Int32 i = 0; i < objects.GetCount(); ++i) {
    BaseList2D* const node = objects.GetNode(i);
    auto* const object = node ? dynamic_cast<DataKeyHolder*>(node->GetNodeData()) : nullptr;
    if (!object || !object->TakeMergedMark()) continue;
    const auto change = changes.find(object->GetDataKey());
    if (change != changes.end()) SetDataKey(*object, node, change->second);
  }
}

Int32 MarkLiveCloudRecords(SparvoDataHook& hook, BaseDocument* document) {
  if (!document) return 0;
  // Empty entries are dropped first, so the loops below can use every record without a null check.
  RemoveEmptyEntries(hook.GetRecords());
  for (CloudRecordRef& record : hook.GetRecords())
    record->marked = false;
  const PointCloudCollection collection(*document);
  Int32 marked = 0;
  for (Int32 i = 0; i < collection.GetCount(); ++i) {
    BaseList2D* const node = collection.GetNode(i);
    if (!node) continue;
    const BaseContainer& data = *node->GetDataInstance();
    // The key is read from the node's parameter, not from the object's field, and only when it is
    // stored as an Int32.
    if (data.GetType(kDataKeyParameter) != DA_LONG) continue;
    CloudRecord* const record = FindCloudRecord(hook, data.GetInt32(kDataKeyParameter));
    // A record held by several objects is counted once: two objects with key 7 mark its record and
    // add 1.
    if (!record || record->marked) continue;
    record->marked = true;
    ++marked;
  }
  return marked;
}
