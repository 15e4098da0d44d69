// The splat compositor over the frames of one render: splats kept across frames when an object asks
// for it, fresh descriptors for fresh splats, and no splat of a finished frame reaching a sample.
#include <gtest/gtest.h>

#include <vector>

#include "object/object_parameters.h"
#include "splat_store_fixture.h"

namespace {

class SplatFramesTest : public SplatStoreTest {
 protected:
  void SetUp() override {
    SplatStoreTest::SetUp();
    NodeData* data = PointRenderVideoPost::Alloc();
    videoPost_ = static_cast<PointRenderVideoPost*>(data);
    ASSERT_NE(videoPost_, nullptr);
    hook_ = FindVoxelHook(*document_);
    ASSERT_NE(hook_, nullptr);
  }
  void TearDown() override {
    DeleteObj(videoPost_);
    StoreTest::TearDown();
  }

  BaseObject* AddShownCloud(Int32 key, Int32 points) {
    std::vector<Vector> positions(static_cast<size_t>(points));
    std::vector<Vector32> colours(static_cast<size_t>(points), Vector32(1, 0, 0));
    BaseObject* cloud = AddCloudWithPoints(document_, key, positions, colours);
    BaseContainer& data = *cloud->GetDataInstance();
    data.SetFloat(objparam::kHeightRangeLow, -1.0);
    data.SetFloat(objparam::kHeightRangeHigh, 1.0);
    data.SetFloat(objparam::kClipRadius, 10.0);
    return cloud;
  }

  // One call of the host's frame phases; without volume data the preparation collects the splats and
  // then finds no camera to project with.
  RENDERRESULT Call(VIDEOPOSTCALL call, Bool open) {
    VideoPostStruct vps;
    vps.call = call;
    vps.open = open;
    vps.doc = document_;
    vps.renderflags = kEditorRenderFlags;
    return videoPost_->Execute(nullptr, &vps);
  }

  PointRenderVideoPost* videoPost_ = nullptr;
  VoxelHook* hook_ = nullptr;
};

TEST_F(SplatFramesTest, KeptSplatsOutliveTheFrameButNotTheRender) {
  BaseObject* kept = AddShownCloud(3, 4);
  AddShownCloud(4, 2);
  kept->GetDataInstance()->SetBool(objparam::kKeepSplats, true);
  Call(VIDEOPOSTCALL::FRAMESEQUENCE, true);
  for (int frame = 0; frame < 3; ++frame) {
    Call(VIDEOPOSTCALL::RENDER, true);
    Call(VIDEOPOSTCALL::RENDER, false);
    // Every object's splats survive, built once: the descriptors stay those of the first frame.
    EXPECT_EQ(hook_->splats.GetCount(), 6) << frame;
    EXPECT_EQ(hook_->keepCount, 1);
    EXPECT_EQ(videoPost_->GetDescriptors().GetCount(), 2) << frame;
    EXPECT_FALSE(videoPost_->GetFrame().ready);
    // Later frames take the kept splats as they are, whatever the objects do now.
    kept->GetDataInstance()->SetInt32(objparam::kOutputMode, 1);
  }
  Call(VIDEOPOSTCALL::FRAMESEQUENCE, false);
  EXPECT_EQ(hook_->splats.GetCount(), 0);
}

TEST_F(SplatFramesTest, FreshSplatsEveryFrameGetFreshDescriptors) {
  AddShownCloud(3, 4);
  AddShownCloud(4, 2);
  Call(VIDEOPOSTCALL::FRAMESEQUENCE, true);
  for (int frame = 0; frame < 40; ++frame) {
    Call(VIDEOPOSTCALL::RENDER, true);
    EXPECT_EQ(hook_->splats.GetCount(), 6);
    EXPECT_EQ(videoPost_->GetDescriptors().GetCount(), 2) << frame;
    EXPECT_EQ(hook_->splats[5].descriptor, 1);
    Call(VIDEOPOSTCALL::RENDER, false);
    EXPECT_EQ(hook_->splats.GetCount(), 0);
  }
  Call(VIDEOPOSTCALL::FRAMESEQUENCE, false);
}

TEST_F(SplatFramesTest, APreparationThatEndsEarlyLeavesNothingToSample) {
  AddShownCloud(3, 4);
  Call(VIDEOPOSTCALL::FRAMESEQUENCE, true);
  // No camera: the frame cannot be prepared, and answers no per-sample work.
  EXPECT_EQ(Call(VIDEOPOSTCALL::RENDER, true), RENDERRESULT::OUTOFMEMORY);
  EXPECT_FALSE(videoPost_->GetFrame().ready);
  EXPECT_EQ(videoPost_->GetRenderInfo(nullptr), VIDEOPOSTINFO::NONE);
  VolumeData sample;
  sample.col = Vector(0.3, 0.2, 0.1);
  sample.trans = Vector(0.0);
  videoPost_->CalcVolumetric(nullptr, &sample);
  EXPECT_EQ(sample.col, Vector(0.3, 0.2, 0.1));
  EXPECT_EQ(sample.trans, Vector(1.0));
  Call(VIDEOPOSTCALL::RENDER, false);
  Call(VIDEOPOSTCALL::FRAMESEQUENCE, false);
}

}  // namespace
