/*
 * Manages the three per-point arrays of a LayerBuildRecord as one set: allocation replaces all
 * three, freeing and init release them, and the destructor releases whatever is left.
 */
#include "store/layer_build_record.h"

namespace {

void ReleaseArrays(LayerBuildRecord& record) {
  DeleteMem(record.positions);
  DeleteMem(record.colours);
  DeleteMem(record.pointWords);
}

}  // namespace

LayerBuildRecord::~LayerBuildRecord() {
  ReleaseArrays(*this);
}

void InitLayerBuildRecord(LayerBuildRecord& record) {
  FreeLayerBuildRecord(record);
  InitLayerSettings(record.settings);
  record.box.Reset();
  record.scanFrame = ScanFrame{};
}

void FreeLayerBuildRecord(LayerBuildRecord& record) {
  ReleaseArrays(record);
  record.count = 0;
  record.key = kNoLayerKey;
}

Bool AllocLayerBuildArrays(LayerBuildRecord& record, Int32 count) {
  ReleaseArrays(record);
  // Count is 0 while the arrays are being replaced, so a failed allocation leaves a record whose
  // count agrees with its missing arrays.
  record.count = 0;
  record.positions = NewMem<Vector>(count);
  record.colours = NewMem<Vector32>(count);
  record.pointWords = NewMem<UInt16>(count);
  if (!record.positions || !record.colours || !record.pointWords) {
    ReleaseArrays(record);
    return false;
  }
  record.count = count;
  return true;
}
