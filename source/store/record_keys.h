// The records of a store by their data keys: new keys, new records, look-up by key and the marking
// of the records that objects still hold.
#pragma once

#include <unordered_set>

#include "c4d.h"
#include "store/sparvo_data_hook.h"

// A key that no record of the store holds, counting up from the host's timer (never -1).
Int32 FindFreeDataKey(const SparvoDataHook& hook);

// Free keys for many records in a row (a merged file whose keys are taken): each is the key
// FindFreeDataKey would answer if the keys handed out before were held by records already. The
// store's keys are looked up in a set taken when this is made, so the store's records must keep their
// keys meanwhile (records may take the keys handed out).
class FreeDataKeys {
 public:
  explicit FreeDataKeys(const SparvoDataHook& hook);
  Int32 Take();

 private:
  std::unordered_set<Int32> held_;
  // While the timer stands still, every key from it up to the last one handed out is taken, so the
  // next search goes on after that key.
  Bool handedOut_ = false;
  Int32 lastTimer_ = 0;
  Int32 lastKey_ = kNoCloudKey;
};
// Appends a new, empty record with the key; nullptr (and the store unchanged) without memory.
CloudRecord* AddCloudRecord(SparvoDataHook& hook, Int32 key);
// The first record of the store with the key, or nullptr.
CloudRecord* FindCloudRecord(SparvoDataHook& hook, Int32 key);
// Drops the empty entries and marks the records whose key some point-cloud object of the document
// still holds; answers their number (0 without a document or without such objects).
Int32 MarkLiveCloudRecords(SparvoDataHook& hook, BaseDocument* document);
