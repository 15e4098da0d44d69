// The point store in the scene files of the real modules: what each release writes for a store
// without records and which console lines its reader prints.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "module_fixture.h"
#include "test_paths.h"

namespace {

// Id of the object whose presence decides what the store reader prints.
constexpr Int32 kPointCloudObject = 1039909;

// The values inside the point store's block of a scene file.
std::vector<std::string> StoreBlock(const Filename& file) {
  // complete must come back true, so a trace that stopped early fails the test.
  Bool complete = false;
  const std::vector<hostctl::TracedValue> values = hostctl::TraceSceneFile(file, &complete);
  EXPECT_TRUE(complete);
  std::vector<std::string> block;
  Int32 depth = 0;
  for (const hostctl::TracedValue& value : values) {
    // Values before the store's opening block are skipped, and the opening value itself is not
    // collected.
    if (depth == 0) {
      if (value.text == "Block 1039920 0") depth = 1;
      continue;
    }
    // Nested blocks raise the depth, so only the EndBlock that returns to zero ends the
    // collection; inner Block and EndBlock values are kept.
    if (value.kind == HYPERFILEVALUE::BLOCK) ++depth;
    if (value.text == "EndBlock" && --depth == 0) break;
    block.push_back(value.text);
  }
  return block;
}

struct EmptyStoreCase {
  std::string module;
  std::vector<std::string> written;
  std::vector<std::string> readLines;
};

// Lets gtest print a case by its module name instead of its bytes.
void PrintTo(const EmptyStoreCase& c, std::ostream* os) {
  *os << c.module;
}

class EmptyStoreTest : public testmodule::ModuleTest, public ::testing::WithParamInterface<EmptyStoreCase> {};

// One cloud in a saved document: the first module writes two Int32 values and prints two lines on
// load, the second writes an empty block and prints nothing.
TEST_P(EmptyStoreTest, WritesAndReadsAStoreWithoutRecordsAsTheReleaseDoes) {
  const EmptyStoreCase& c = GetParam();
  ASSERT_NE(LoadModule(c.module, testmodule::ApiVersionOf(c.module)), nullptr);
  BaseDocument* document = BaseDocument::Alloc();
  InsertBaseDocument(document);
  BaseObject* cloud = BaseObject::Alloc(kPointCloudObject);
  ASSERT_NE(cloud, nullptr);
  document->InsertObject(cloud, nullptr, nullptr);
  const testpaths::ScratchDir folder;
  const Filename file((folder / "empty-store.spvscene").string());
  String error;
  ASSERT_TRUE(SaveDocument(document, file, &error)) << error.GetStdString();
  EXPECT_EQ(StoreBlock(file), c.written);

  hostctl::ClearConsole();
  BaseDocument* loaded = LoadDocument(file, SCENEFILTER::OBJECTS, &error);
  ASSERT_NE(loaded, nullptr) << error.GetStdString();
  InsertBaseDocument(loaded);
  EXPECT_EQ(hostctl::ConsoleLines(), c.readLines);
  ASSERT_NE(loaded->GetFirstObject(), nullptr);
  EXPECT_EQ(loaded->GetFirstObject()->GetType(), kPointCloudObject);
}

INSTANTIATE_TEST_SUITE_P(BothModules, EmptyStoreTest,
                         ::testing::Values(EmptyStoreCase{"sparvo",
                                                          {"Int32 2", "Int32 0"},
                                                          {"have sparvo objects", "datahook Read 0"}},
                                           EmptyStoreCase{"sparvo2", {}, {}}),
                         [](const auto& caseInfo) { return caseInfo.param.module; });

class StoreSceneFileTest : public testmodule::ModuleTest {};

// Without point-cloud objects the reader leaves the store's data unread.
TEST_F(StoreSceneFileTest, SceneWithoutPointCloudsPrintsNothingOnLoad) {
  ASSERT_NE(LoadModule("sparvo", hostctl::kApiRelease21), nullptr);
  BaseDocument* document = BaseDocument::Alloc();
  InsertBaseDocument(document);
  document->InsertObject(BaseObject::Alloc(Onull), nullptr, nullptr);
  const testpaths::ScratchDir folder;
  const Filename file((folder / "no-clouds.spvscene").string());
  ASSERT_TRUE(SaveDocument(document, file));
  EXPECT_EQ(StoreBlock(file), (std::vector<std::string>{"Int32 2", "Int32 0"}));
  hostctl::ClearConsole();
  BaseDocument* loaded = LoadDocument(file, SCENEFILTER::OBJECTS, nullptr);
  ASSERT_NE(loaded, nullptr);
  InsertBaseDocument(loaded);
  EXPECT_TRUE(hostctl::ConsoleLines().empty());
}

}  // namespace
