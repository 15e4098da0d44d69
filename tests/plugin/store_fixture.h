// A white-box fixture with the point store and the point-cloud object registered, an active document
// and helpers that give objects records with layers of chosen classes.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "layer_fixtures.h"
#include "module/registration.h"
#include "module_fixture.h"
#include "object/sparvo_object.h"
#include "store/record_keys.h"
#include "store/sparvo_data_hook.h"
#include "viewport/vertex_attributes.h"

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testmodule::ResetHost();
    ASSERT_TRUE(RegisterSparvoDataHook());
    ASSERT_TRUE(RegisterSparvoObject());
    document_ = OpenDocument();
    ASSERT_NE(document_, nullptr);
    SetActiveDocument(document_);
  }

  void TearDown() override {
    hostctl::CloseAllDocuments();
    FreeVertexAttributes();
    testmodule::ResetHost();
  }

  static BaseDocument* OpenDocument() {
    BaseDocument* document = BaseDocument::Alloc();
    InsertBaseDocument(document);
    return document;
  }

  static SparvoObject& PluginData(const BaseObject* op) { return *op->GetNodeData<SparvoObject>(); }
  static SparvoDataHook& Store(const BaseDocument* document) { return *GetSparvoDataHook(document); }
  static CloudRecord* RecordOf(BaseObject* op) { return GetCloudRecord(PluginData(op), op); }

  // A new point-cloud object with the key, as the first object of the document.
  static BaseObject* AddObject(BaseDocument* document, Int32 key) {
    BaseObject* op = BaseObject::Alloc(kSparvoObjectId);
    if (!op) return nullptr;
    SetDataKey(PluginData(op), op, key);
    document->InsertObject(op, nullptr, nullptr);
    return op;
  }

  // A record under the key in the document's store whose one set holds one layer per class.
  static CloudRecord* AddRecord(BaseDocument* document, Int32 key, const std::vector<Int32>& classes,
                                Int32 points = 3) {
    CloudRecord* record = AddCloudRecord(Store(document), key);
    if (!record || classes.empty()) return record;
    CacheSet* set = record->sets.Append();
    if (set) layerfixtures::AppendLayers(*set, classes, points);
    return record;
  }

  // An object with a record of layers of the classes.
  static BaseObject* AddCloud(BaseDocument* document, Int32 key, const std::vector<Int32>& classes) {
    AddRecord(document, key, classes);
    return AddObject(document, key);
  }

  // An object under the key whose record holds one layer of class 0 with the points and their linear
  // colours.
  static BaseObject* AddCloudWithPoints(BaseDocument* document, Int32 key,
                                        const std::vector<Vector>& positions,
                                        const std::vector<Vector32>& colours) {
    CloudRecord* record = AddCloudRecord(Store(document), key);
    CacheSet* set = record ? record->sets.Append() : nullptr;
    if (!set) return nullptr;
    LayerBuildRecord build;
    InitLayerBuildRecord(build);
    const auto count = static_cast<Int32>(positions.size());
    EXPECT_TRUE(AllocLayerBuildArrays(build, count));
    for (Int32 i = 0; i < count; ++i) {
      build.positions[i] = positions[i];
      build.colours[i] = colours[i];
      build.pointWords[i] = 0x0400;
      build.box.Grow(positions[i]);
    }
    AppendCacheLayer(*set, Matrix(), build);
    return AddObject(document, key);
  }

  BaseDocument* document_ = nullptr;
};
