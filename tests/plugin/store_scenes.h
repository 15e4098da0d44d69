// Documents whose point store holds layers of every kind: classed layers, geo-coded and scanned
// layers, blank layers, a layer without a valid box, empty sets, records without sets, copies that
// share a record and a record that no object holds any more. The tests and the seed writer of the
// scene-file fuzzing use them.
#pragma once

#include <vector>

#include "c4d.h"
#include "layer_fixtures.h"
#include "object/sparvo_object.h"
#include "store/record_keys.h"
#include "store/sparvo_data_hook.h"

namespace storescenes {

inline constexpr Int32 kClassedKey = 101;
inline constexpr Int32 kWithoutSetsKey = 102;
inline constexpr Int32 kEmptySetKey = 103;
inline constexpr Int32 kDeadKey = 104;

inline BaseObject* AddCloudObject(BaseDocument* document, Int32 key, BaseObject* parent = nullptr) {
  BaseObject* op = BaseObject::Alloc(kSparvoObjectId);
  if (!op) return nullptr;
  SetDataKey(*op->GetNodeData<SparvoObject>(), op, key);
  if (parent) {
    op->InsertUnderLast(parent);
  } else {
    document->InsertObject(op, nullptr, nullptr);
  }
  return op;
}

// A layer of count points of the class with every field of its head set to something recognisable.
inline void AppendDetailedLayer(CacheSet& set, Int32 count, UInt16 cls, UInt16 geoCode, Float shift) {
  LayerBuildRecord build;
  layerfixtures::FillBuild(build, count, cls, shift);
  build.settings.geoCode = geoCode;
  build.settings.scale = 2.0 + shift;
  build.settings.aspect = 0.5;
  AppendCacheLayer(set, MatrixMove(Vector(0, 0, shift)), build);
  CacheLayer& layer = set.layers[set.layers.GetCount() - 1];
  layer.reserved = {shift, -1.0, 0.125, 1e300};
  layer.spareWords[0] = static_cast<UInt16>(0x1234 + cls);
}

// A scanned layer: a scan frame and a box that was never made valid.
inline void AppendScannedLayer(CacheSet& set) {
  LayerBuildRecord build;
  layerfixtures::FillBuild(build, 5, 0, 7.0);
  build.box.Reset();
  build.scanFrame.viewMatrix = Matrix(Vector(1, 2, 3), Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 2));
  for (size_t corner = 0; corner < build.scanFrame.cornerRays.size(); ++corner) {
    const auto c = static_cast<Float>(corner);
    build.scanFrame.cornerRays[corner] = {Vector(c, -c, 1), Vector(0.5, c * c, -2)};
  }
  AppendCacheLayer(set, Matrix(), build);
}

inline void AppendBlankLayer(CacheSet& set) {
  LayerBuildRecord blank;
  AppendCacheLayer(set, Matrix(), blank);
}

// Fills the document's store with records of every kind and objects that hold all of them but one.
inline void BuildEveryKindOfStore(BaseDocument* document) {
  SparvoDataHook& hook = *GetSparvoDataHook(document);
  CloudRecord* classed = AddCloudRecord(hook, kClassedKey);
  CacheSet* first = classed->sets.Append();
  AppendDetailedLayer(*first, 3, 0, 1, 0.0);
  AppendDetailedLayer(*first, 4, 2, 4326, 10.0);
  AppendBlankLayer(*first);
  AppendDetailedLayer(*first, 1, 200, 6326, -3.0);  // a single point: zero extents
  CacheSet* second = classed->sets.Append();
  AppendScannedLayer(*second);
  AppendDetailedLayer(*second, 2, 31, 0, 1.0);

  AddCloudRecord(hook, kWithoutSetsKey);
  AddCloudRecord(hook, kEmptySetKey)->sets.Append();
  CloudRecord* dead = AddCloudRecord(hook, kDeadKey);
  layerfixtures::AppendLayers(*dead->sets.Append(), {5});

  BaseObject* parent = AddCloudObject(document, kClassedKey);
  AddCloudObject(document, kClassedKey, parent);  // a copy below the original
  AddCloudObject(document, kWithoutSetsKey);
  AddCloudObject(document, kEmptySetKey);
}

}  // namespace storescenes
