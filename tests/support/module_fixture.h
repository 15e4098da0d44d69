// Loading the plug-in modules into the stand-in host, with the host reset around every test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "c4d.h"
#include "host/hostctl.h"

namespace testmodule {

// The host API version each module is built for.
Int32 ApiVersionOf(const std::string& moduleName);

// Puts the host back to its start state: no failing allocations, documents, plug-ins, console
// output, refused registrations, preference pages, world preferences, dialogs or HTTP settings.
void ResetHost();

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetHost(); }
  void TearDown() override;

  // Loads "sparvo" or "sparvo2" (open, init, resources, start) and keeps it until the test ends.
  // Adds a test failure and answers nullptr when the module does not load.
  hostctl::Module* LoadModule(const std::string& name, Int32 apiVersion);
  // Keeps a module that the test opened itself until the test ends.
  hostctl::Module* Keep(std::unique_ptr<hostctl::Module> module);
  // Opens a new active document holding a point-cloud object made as from the menu (with a fresh,
  // empty cloud record); nullptr, with a test failure added, when the module has no such object.
  BaseObject* NewDocumentWithPointCloud(BaseDocument** document = nullptr);
  // Opens a point file of another project (a path below the external test data) as the host's
  // File > Open does and answers the first object of the new active document; nullptr, with a test
  // failure added, when the file does not open.
  BaseObject* OpenExternalFile(const std::string& relativePath, BaseDocument** document = nullptr);

  std::unique_ptr<hostctl::Module> module_;
};

// A test run once per module (the parameter is its name) that starts with the module loaded and a
// new active document holding a point-cloud object.
class ModuleObjectTest : public ModuleTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_NE(LoadModule(GetParam(), ApiVersionOf(GetParam())), nullptr);
    object_ = NewDocumentWithPointCloud(&document_);
    ASSERT_NE(object_, nullptr);
  }

  BaseDocument* document_ = nullptr;
  BaseObject* object_ = nullptr;
};

// A white-box test with the host reset around it that fails when it leaves host blocks behind.
class LeakCheckedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHost();
    liveBefore_ = hostctl::LiveAllocationCount();
  }
  void TearDown() override {
    EXPECT_EQ(hostctl::LiveAllocationCount(), liveBefore_) << "host blocks leaked";
    ResetHost();
  }

 private:
  Int64 liveBefore_ = 0;
};

}  // namespace testmodule
