// A point-cloud object of many points spread evenly through a cube of edge 200 around the origin, in
// one colour or in random colours, for benchmarks of the view, the render and the generated geometry.
#pragma once

#include <random>

#include "c4d.h"
#include "object/sparvo_object.h"
#include "store/cloud_record.h"
#include "store/layer_build_record.h"
#include "store/record_keys.h"
#include "store/sparvo_data_hook.h"

enum class CubeColours { kOne, kRandom };

// Inserts the cloud as the document's first object; the document needs the data hook.
inline BaseObject* AddCubeCloud(BaseDocument* document, Int32 points,
                                CubeColours colours = CubeColours::kOne) {
  SparvoDataHook* hook = GetSparvoDataHook(document);
  const Int32 key = FindFreeDataKey(*hook);
  CloudRecord* record = AddCloudRecord(*hook, key);
  LayerBuildRecord build;
  AllocLayerBuildArrays(build, points);
  std::mt19937 random(3);
  std::uniform_real_distribution<Float> coordinate(-100.0, 100.0);
  std::uniform_real_distribution<Float32> channel(0.0f, 1.0f);
  for (Int32 i = 0; i < points; ++i) {
    build.positions[i] = Vector(coordinate(random), coordinate(random), coordinate(random));
    build.colours[i] = colours == CubeColours::kOne
                           ? Vector32(0.2f, 0.6f, 0.9f)
                           : Vector32(channel(random), channel(random), channel(random));
    build.pointWords[i] = 0x0400;
    build.box.Grow(build.positions[i]);
  }
  AppendCacheLayer(*record->sets.Append(), Matrix(), build);
  BaseObject* object = BaseObject::Alloc(kSparvoObjectId);
  SetDataKey(*object->GetNodeData<SparvoObject>(), object, key);
  document->InsertObject(object, nullptr, nullptr);
  return object;
}
