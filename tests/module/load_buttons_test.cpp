// Loading files into a point-cloud object of the real modules the way a user does: the load and
// folder buttons, the host's file dialog answered from its script, and the scene loader's request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "las_test_files.h"
#include "module_fixture.h"
#include "test_paths.h"

namespace {

constexpr Int32 kGeoReference = 1029865;
constexpr Int32 kLoadFile = 1003;
constexpr Int32 kLoadFolder = 1600;

class LoadButtonsTest : public testmodule::ModuleObjectTest {
 protected:
  void Press(Int32 button, const std::filesystem::path& answer) {
    hostctl::QueueFileDialogAnswer(answer.string());
    hostctl::PressButton(object_, button);
  }
  GeData Get(Int32 id) {
    GeData value;
    object_->GetParameter(DescID(id), value, DESCFLAGS_GET::NONE);
    return value;
  }
  void Set(Int32 id, const GeData& value) { hostctl::SetParameterLikeUser(object_, DescID(id), value); }

  testpaths::ScratchDir scratch_;
};

TEST_P(LoadButtonsTest, TheLoadButtonAsksForAFileAndLoadsIt) {
  Press(kLoadFile, testpaths::ExternalFile("pdal/las/1.2-with-color.las"));
  ASSERT_EQ(hostctl::FileDialogCalls().size(), 1u);
  EXPECT_EQ(hostctl::FileDialogCalls()[0].title, "Point Cloud");
  EXPECT_EQ(Get(1303).GetString(), String("1"));
  EXPECT_EQ(Get(1201).GetInt32(), 0);
  EXPECT_NEAR(Get(1009).GetFloat(), 33.627, 1e-9);
  EXPECT_EQ(Get(1608).GetString(), String("33.627"));
  ASSERT_EQ(document_->GetUndoHistory().size(), 1u);
}

TEST_P(LoadButtonsTest, ACancelledDialogLoadsNothing) {
  hostctl::PressButton(object_, kLoadFile);
  ASSERT_EQ(hostctl::FileDialogCalls().size(), 1u);
  EXPECT_FALSE(hostctl::FileDialogCalls()[0].answered);
  EXPECT_TRUE(Get(1303).GetString().IsEmpty());
  EXPECT_EQ(Get(1009).GetFloat(), 200.0);
  EXPECT_TRUE(document_->GetUndoHistory().empty());
}

TEST_P(LoadButtonsTest, TheFolderButtonLoadsEveryFileWithSplitClasses) {
  Set(1185, GeData(false));
  Press(kLoadFolder, testpaths::ExternalFile("pnext/RandomSample"));
  EXPECT_EQ(hostctl::FileDialogCalls()[0].flags, FILESELECT::DIRECTORY);
  // Eleven files of the classes 0 to 9.
  EXPECT_EQ(Get(1303).GetString(), String("110"));
}

TEST_P(LoadButtonsTest, TheSceneLoadersRequestLoadsTheNamedFile) {
  Filename name(String(testpaths::ExternalFile("threejs/helix_201.xyz").string()));
  object_->Message(1003, &name);
  EXPECT_EQ(Get(1303).GetString(), String("1"));
  EXPECT_EQ(Get(1201).GetInt32(), 6);
  EXPECT_TRUE(hostctl::FileDialogCalls().empty());
}

// Below a geo-reference object, release 21 keeps a file's geographic code and the object's size;
// release 20 gives every LAS file code 1, so the size becomes the file's x extent.
TEST_P(LoadButtonsTest, AGeographicCodeBelowAGeoReferenceObject) {
  hostctl::RegisterHostObjectType(kGeoReference, "geo reference");
  BaseObject* geo = BaseObject::Alloc(kGeoReference);
  document_->InsertObject(geo, nullptr, nullptr);
  object_->Remove();
  document_->InsertObject(object_, geo, nullptr);
  Press(kLoadFile, testpaths::ExternalFile("pdal/las/test_epsg_4326.las"));
  if (GetParam() == "sparvo") {
    EXPECT_EQ(Get(1601).GetString(), String("4326"));
    EXPECT_EQ(Get(1009).GetFloat(), 200.0);
  } else {
    EXPECT_TRUE(Get(1601).GetString().IsEmpty());
    EXPECT_NE(Get(1009).GetFloat(), 200.0);
  }
}

TEST_P(LoadButtonsTest, AFileWithoutKeptPointsChangesNothing) {
  Press(kLoadFile, testpaths::ExternalFile("pdal/las/synthetic_test.las"));
  EXPECT_TRUE(Get(1303).GetString().IsEmpty());
  EXPECT_EQ(Get(1009).GetFloat(), 200.0);
  EXPECT_EQ(Get(1201).GetInt32(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modules, LoadButtonsTest, ::testing::Values("sparvo", "sparvo2"));

}  // namespace
