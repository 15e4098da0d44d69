// The point-cloud object of the real module at work in the host: the scan and record buttons run the
// editor render once through the command relay, the generated geometry by output mode, and the
// scene loader behind the host's open and merge.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "module_fixture.h"
#include "test_paths.h"

namespace {

// Type id of the module's object; the merge test compares a merged object's type with it.
constexpr Int32 kSparvoObject = 1039909;
// The only command the scan and record buttons may end up calling.
constexpr Int32 kRenderCommand = 12163;

using ObjectAtWorkTest = testmodule::ModuleObjectTest;

// For each button: pressing calls nothing yet, the first pump runs the render command once, and
// further pumps, even after EventAdd, do not run it again.
TEST_P(ObjectAtWorkTest, ScanAndRecordQueueTheRenderAndThePumpRunsItOnce) {
  for (const Int32 button : {1040, 1060}) {
    hostctl::ClearCalledCommands();
    ASSERT_TRUE(hostctl::PressButton(object_, button));
    EXPECT_TRUE(hostctl::CalledCommands().empty());  // not while the button is being handled
    hostctl::PumpCoreMessages();
    EXPECT_EQ(hostctl::CalledCommands(), std::vector<Int32>{kRenderCommand}) << button;
    hostctl::PumpCoreMessages();
    EventAdd();
    hostctl::PumpCoreMessages();
    EXPECT_EQ(hostctl::CalledCommands().size(), 1u) << button;
    // After each press the object's container holds 1 under 1021.
    EXPECT_EQ(object_->GetDataInstance()->GetInt32(1021), 1);
  }
}

// Two presses before any pump still produce a single render call, so a queued request is not
// duplicated.
TEST_P(ObjectAtWorkTest, TwoPressesBeforeThePumpRunTheRenderOnce) {
  hostctl::PressButton(object_, 1060);
  hostctl::PressButton(object_, 1040);
  hostctl::PumpCoreMessages();
  hostctl::PumpCoreMessages();
  EXPECT_EQ(hostctl::CalledCommands(), std::vector<Int32>{kRenderCommand});
}

// Each output mode from 0 to 8 builds a cache that is a null object parented to the point-cloud
// object.
TEST_P(ObjectAtWorkTest, EveryOutputModeGivesANullObjectUntilItsGeneratorExists) {
  for (const Int32 mode : {0, 1, 2, 3, 4, 5, 6, 7, 8}) {
    ASSERT_TRUE(hostctl::SetParameterLikeUser(object_, DescID(1007), GeData(mode)));
    hostctl::PumpCoreMessages();
    BaseObject* cache = object_->GetCache();
    ASSERT_NE(cache, nullptr) << mode;
    EXPECT_EQ(cache->GetType(), Onull) << mode;
    EXPECT_EQ(cache->GetCacheParent(), object_);
  }
}

// A display-only change keeps the cache once; the next change builds it again.
TEST_P(ObjectAtWorkTest, DisplayOnlyChangesKeepTheCacheOnce) {
  hostctl::SetParameterLikeUser(object_, DescID(1007), GeData(Int32{2}));
  hostctl::PumpCoreMessages();
  BaseObject* first = object_->GetCache();
  // Changing 1006 leaves the cache pointer from the mode change unchanged.
  hostctl::SetParameterLikeUser(object_, DescID(1006), GeData(4.0));
  hostctl::PumpCoreMessages();
  EXPECT_EQ(object_->GetCache(), first);
  // Moving the object and sending EventAdd is the next change, and it yields a new cache.
  object_->SetMl(MatrixMove(Vector(1, 2, 3)));
  EventAdd();
  hostctl::PumpCoreMessages();
  EXPECT_NE(object_->GetCache(), first);
}

// The .asc and .e57 files hold the same text as the .xyz file but are refused by suffix, leaving
// the document's first object unchanged.
TEST_P(ObjectAtWorkTest, MergeThroughTheLoaderAddsAnObjectAndRefusesOtherSuffixes) {
  testpaths::ScratchDir scratch;
  for (const char* name : {"a.asc", "b.e57"}) {
    std::ofstream(scratch / name) << "1 2 3\n";
    String error;
    EXPECT_FALSE(
        MergeFile(document_, Filename(String((scratch / name).string())), SCENEFILTER::OBJECTS, &error))
        << name;
  }
  EXPECT_EQ(document_->GetFirstObject(), object_);
  std::ofstream(scratch / "c.xyz") << "1 2 3\n";
  ASSERT_TRUE(MergeFile(document_, Filename(String((scratch / "c.xyz").string())), SCENEFILTER::OBJECTS));
  // The merged object is inserted at the top, ahead of the existing object.
  BaseObject* merged = document_->GetFirstObject();
  ASSERT_NE(merged, object_);
  EXPECT_EQ(merged->GetType(), kSparvoObject);
  EXPECT_EQ(merged->GetNext(), object_);
  // The two objects hold different values under id 1039909 in their containers.
  EXPECT_NE(merged->GetDataInstance()->GetInt32(1039909), object_->GetDataInstance()->GetInt32(1039909));
}

TEST_P(ObjectAtWorkTest, PickButtonBitmapComesFromTheModule) {
  // The request starts with no bitmap; the module fills it in, and the test frees it with
  // BaseBitmap::Free afterwards.
  DescriptionGetBitmap request{DescID(1275), nullptr};
  object_->Message(MSG_DESCRIPTION_GETBITMAP, &request);
  ASSERT_NE(request._bmp, nullptr);
  UInt16 r = 0, g = 0, b = 0;
  // At the centre pixel green is above red and red equals blue.
  request._bmp->GetPixel(16, 16, &r, &g, &b);
  EXPECT_GT(g, r);
  EXPECT_EQ(r, b);
  BaseBitmap::Free(request._bmp);
}

INSTANTIATE_TEST_SUITE_P(Modules, ObjectAtWorkTest, ::testing::Values("sparvo", "sparvo2"));

}  // namespace
