/*
 * A scene hook that owns a document's cloud records. Writing marks the records that objects still
 * hold and then writes the store. Reading appends the file's records after those already held and
 * settles their keys when the file is merged in.
 */
#include "store/sparvo_data_hook.h"

#include "module/registration.h"
#include "module/release.h"
#include "store/point_cloud_collection.h"
#include "store/record_keys.h"
#include "store/store_file.h"

NodeData* SparvoDataHook::Alloc() {
  return NewObjClear<SparvoDataHook>();
}

void SparvoDataHook::Free(GeListNode* /*node*/) {
  // Each record's contents are freed before its entry is reset; the emptied entries stay in the
  // array.
  for (CloudRecordRef& record : records_) {
    if (!record) continue;
    FreeCloudRecord(*record);
    record.reset();
  }
}

Bool SparvoDataHook::Write(GeListNode* node, HyperFile* hf) {
  BaseDocument* const document = hf->GetDocument();
  if (!document) return false;
  const Int32 live = MarkLiveCloudRecords(*this, document);
  // The store is written only when it has records, unless the release setting asks for an empty
  // store as well.
  const Bool writeStore = release::kWriteEmptyStore || !records_.IsEmpty();
  if (writeStore && !WriteCloudStore(*hf, *this, live)) return false;
  // A layer that could not be written leaves the stream failed.
  if (hf->GetError() != FILEERROR::NONE) return false;
  return SceneHookData::Write(node, hf);
}

Bool SparvoDataHook::Read(GeListNode* /*node*/, HyperFile* hf, Int32 /*level*/) {
  BaseDocument* const document = hf->GetDocument();
  if (!document) return false;
  const PointCloudCollection objects(*document);
  if (!objects.HasNodes()) return false;
  if (release::kPrintStoreReadLines) GePrint("have sparvo objects");
  // Records read now start at this index, which lets SettleMergedKeys tell them apart from those
  // the document held before.
  const Int firstRead = records_.GetCount();
  const Bool read = ReadCloudRecords(*hf, *this);
  if (HasFlag(hf->GetFilterFlags(), SCENEFILTER::MERGESCENE)) SettleMergedKeys(*this, firstRead, objects);
  return read;
}

SparvoDataHook* GetSparvoDataHook(const BaseDocument* document) {
  if (!document) return nullptr;
  BaseSceneHook* const hook = document->FindSceneHook(kSparvoDataHookId);
  return hook ? hook->GetNodeData<SparvoDataHook>() : nullptr;
}

Bool RegisterSparvoDataHook() {
  constexpr Int32 kPriority = 2;
  constexpr Int32 kDiskLevel = 0;
  return RegisterSceneHookPlugin(kSparvoDataHookId, " SparvoData Hook", PLUGINFLAG_HIDE,
                                 SparvoDataHook::Alloc, kPriority, kDiskLevel);
}
