// A white-box test fixture with the point-cloud object registered in the host and one object in an
// active document.
#pragma once

#include <gtest/gtest.h>

#include "c4d.h"
#include "host/hostctl.h"
#include "module/registration.h"
#include "module_fixture.h"
#include "object/sparvo_object.h"
#include "viewport/vertex_attributes.h"

// Prepares each test with the point-cloud object registered in the host, a fresh document inserted
// and made active, and one new object of kSparvoObjectId inserted into that document. TearDown
// closes every document, frees the vertex attributes and then resets the host. PluginData reaches
// an object's SparvoObject node data and Data reaches the test object's parameter container; both
// expect a valid object.
class RegisteredObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testmodule::ResetHost();
    ASSERT_TRUE(RegisterSparvoObject());
    document_ = BaseDocument::Alloc();
    ASSERT_NE(document_, nullptr);
    InsertBaseDocument(document_);
    SetActiveDocument(document_);
    object_ = NewObject();
    ASSERT_NE(object_, nullptr);
    document_->InsertObject(object_, nullptr, nullptr);
  }

  void TearDown() override {
    hostctl::CloseAllDocuments();
    FreeVertexAttributes();
    testmodule::ResetHost();
  }

  static BaseObject* NewObject() { return BaseObject::Alloc(kSparvoObjectId); }
  static SparvoObject& PluginData(const BaseObject* op) { return *op->GetNodeData<SparvoObject>(); }
  BaseContainer& Data() { return *object_->GetDataInstance(); }

  BaseDocument* document_ = nullptr;
  BaseObject* object_ = nullptr;
};
