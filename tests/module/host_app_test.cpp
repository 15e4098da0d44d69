// The host application as a user runs it on scene files the module wrote.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "c4d.h"
#include "host/hostctl.h"
#include "host_app_run.h"
#include "module_fixture.h"
#include "test_paths.h"

namespace {

constexpr Int32 kSparvoObject = 1039909;
constexpr Int32 kPointSize = 1006;

struct DocumentFree {
  void operator()(BaseDocument* doc) const { BaseDocument::Free(doc); }
};
using DocumentPtr = std::unique_ptr<BaseDocument, DocumentFree>;

using testapp::RunHostApp;

class HostAppTest : public testmodule::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_NE(LoadModule("sparvo", hostctl::kApiRelease21), nullptr);
  }

  static BaseObject* FirstCloud(BaseDocument* doc) {
    BaseObject* op = doc->GetFirstObject();
    return op && op->GetType() == kSparvoObject ? op : nullptr;
  }

  testpaths::ScratchDir scratch_;
};

// A file may hold a parameter with another kind than its description gives it; a value the user sets
// is read as the described kind.
TEST_F(HostAppTest, SetReadsAValueAsTheParameterIsDescribedNotAsItIsStored) {
  const std::string stored = (scratch_ / "text.scn").string();
  const std::string changed = (scratch_ / "changed.scn").string();
  {
    const DocumentPtr doc(BaseDocument::Alloc());
    ASSERT_NE(doc, nullptr);
    BaseObject* cloud = BaseObject::Alloc(kSparvoObject);
    ASSERT_NE(cloud, nullptr);
    doc->InsertObject(cloud, nullptr, nullptr);
    cloud->GetDataInstance()->SetString(kPointSize, "not a number");
    ASSERT_TRUE(SaveDocument(doc.get(), Filename(String(stored))));
  }

  std::string output;
  ASSERT_EQ(RunHostApp("load " + stored + " set 1006=2 save " + changed, &output), 0) << output;

  String error;
  const DocumentPtr doc(LoadDocument(Filename(String(changed)), SCENEFILTER::OBJECTS, &error));
  ASSERT_NE(doc, nullptr) << error.GetStdString();
  BaseObject* cloud = FirstCloud(doc.get());
  ASSERT_NE(cloud, nullptr);
  EXPECT_EQ(cloud->GetDataInstance()->GetType(kPointSize), DA_REAL);
  EXPECT_EQ(cloud->GetDataInstance()->GetFloat(kPointSize), 2.0);
}

}  // namespace
