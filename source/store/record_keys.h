// The records of a store by their data keys: new keys, new records, look-up by key and the marking
// of the records that objects still hold.
#pragma once

#include "c4d.h"
#include "store/sparvo_data_hook.h"

// A key that no record of the store holds, counting up from the host's timer (never -1).
Int32 FindFreeDataKey(const SparvoDataHook& hook);
// Appends a new, empty record with the key; nullptr (and the store unchanged) without memory.
CloudRecord* AddCloudRecord(SparvoDataHook& hook, Int32 key);
// The first record of the store with the key, or nullptr.
CloudRecord* FindCloudRecord(SparvoDataHook& hook, Int32 key);
// Drops the empty entries and marks the records whose key some point-cloud object of the document
// still holds; answers their number (0 without a document or without such objects).
Int32 MarkLiveCloudRecords(SparvoDataHook& hook, BaseDocument* document);
