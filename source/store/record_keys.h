// The records of a store by their data keys: the key an object holds, free keys, new records, look-up
// by key, the look-up of an object's record across the open documents (which copies a record found in
// another document into the object's own store), the keys of a merged scene file and the marking of
// the records that objects still hold.
#pragma once

#include <unordered_set>
#include <utility>
#include <vector>

#include "c4d.h"
#include "store/sparvo_data_hook.h"

class PointCloudCollection;

// An object mirrors the key of its record in this parameter of its node.
inline constexpr Int32 kDataKeyParameter = 1039909;

// The part of an object that names its record in the document's store; the store's functions read
// the key and give the object new ones.
class DataKeyHolder {
 public:
  Int32 GetDataKey() const { return dataKey_; }
  // True once after the object was read from a scene file that is being merged into a document: the
  // store then settles its key against the clouds the document holds already.
  Bool TakeMergedMark() { return std::exchange(mergedMark_, false); }

 protected:
  void SetMergedMark(Bool merged) { mergedMark_ = merged; }

 private:
  friend void SetDataKey(DataKeyHolder& object, GeListNode* node, Int32 key);

  Int32 dataKey_ = kNoCloudKey;
  Bool mergedMark_ = false;  // read from a scene file being merged, key not settled yet
};

// Gives the object the key and mirrors it in the node's parameter 1039909 (as an Int32).
void SetDataKey(DataKeyHolder& object, GeListNode* node, Int32 key);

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

// Gives the object a free key of the document's store and appends a new, empty record with it; nullptr
// without a store (the object's key then stays) or without memory for the record (the object keeps
// the new key).
CloudRecord* AddFreshCloudRecord(const BaseDocument* document, DataKeyHolder& object, GeListNode* node);
// Appends a whole copy of the source to the document's store under a free key and gives the object
// that key; nullptr, with the object's key unchanged, without a store or when the copy cannot be made
// whole.
CloudRecord* AddCloudRecordCopy(const BaseDocument* document, const CloudRecord& source,
                                DataKeyHolder& object, GeListNode* node);

// The object's record: the one of its key in its own document's store; else the active document's
// (used as it is: the objects of a document cloned for rendering reach their points this way); else
// the first open document's that holds the key, which the object's own store then receives as a copy
// under a new key that the object takes (a copy pasted from another document). nullptr when no store
// holds the key.
CloudRecord* GetCloudRecord(DataKeyHolder& object, GeListNode* node);

// Finds the records of many objects in a row as GetCloudRecord finds them, reading each store's keys
// once into a table of the first record of every key instead of searching the store object by
// object. Meanwhile the stores may gain records (the copies a look-up takes, which come under fresh
// keys) but must not lose any or change the keys of those they hold.
class CloudRecordFinder {
 public:
  CloudRecord* Find(DataKeyHolder& object, GeListNode* node);
  // Reads the tables of the document's store and of the active document's store ahead, so that FindHeld
  // can answer from several threads at once.
  void ReadTables(const BaseDocument* document);
  // The record Find answers when the object's own document or the active document holds its key,
  // looked up in the tables read ahead without changing anything; nullptr where Find would have to look
  // further (or read a table first).
  CloudRecord* FindHeld(const DataKeyHolder& object, const GeListNode* node) const;

 private:
  struct StoreTable {
    const SparvoDataHook* hook = nullptr;
    Int records = 0;                                    // the store's count when the table was read
    std::vector<std::pair<Int32, CloudRecord*>> first;  // by key, the first record of each key
    CloudRecord* Lookup(Int32 key) const;
  };
  // The first record with the key in the document's store, or nullptr.
  CloudRecord* FindIn(const BaseDocument* document, Int32 key);

  std::vector<StoreTable> tables_;
};

// The records from index firstRead on came from a merged file. One whose key an earlier record of the
// store holds gets the next free key, and the objects read from that file with the old key take the
// new one, so that neither document's clouds are lost or shared by accident. Clears the merged mark
// of every collected object.
void SettleMergedKeys(SparvoDataHook& hook, Int firstRead, const PointCloudCollection& objects);

// Drops the empty entries and marks the records whose key some point-cloud object of the document
// still holds; answers their number (0 without a document or without such objects).
Int32 MarkLiveCloudRecords(SparvoDataHook& hook, BaseDocument* document);
