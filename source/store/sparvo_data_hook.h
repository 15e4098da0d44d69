// The document's point store: one scene hook per document that owns the document's cloud records.
#pragma once

#include <memory>

#include "c4d.h"
#include "store/cloud_record.h"

inline constexpr Int32 kSparvoDataHookId = 1039920;

struct CloudRecordDeleter {
  void operator()(CloudRecord* record) const { DeleteObj(record); }
};
// An entry of the store; it may be empty.
using CloudRecordRef = std::unique_ptr<CloudRecord, CloudRecordDeleter>;
using CloudRecordArray = maxon::BaseArray<CloudRecordRef>;

class SparvoDataHook : public SceneHookData {
 public:
  static NodeData* Alloc();

  void Free(GeListNode* node) override;
  // The store in the scene file: the records that objects of the document still hold.
  Bool Write(GeListNode* node, HyperFile* hf) override;
  // Adds the records of the scene file to the store; reads nothing when the document has no
  // point-cloud objects. The level is the stream's own first value.
  Bool Read(GeListNode* node, HyperFile* hf, Int32 level) override;

  // The records in the order they were added or read.
  CloudRecordArray& GetRecords() { return records_; }
  const CloudRecordArray& GetRecords() const { return records_; }

 private:
  CloudRecordArray records_;
};

// The store of a document; nullptr without a document or without the hook.
SparvoDataHook* GetSparvoDataHook(const BaseDocument* document);
