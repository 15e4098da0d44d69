// The splat compositor over the frames of one render: splats kept across frames when an object asks
// for it, fresh descriptors for fresh splats, and no splat of a finished frame reaching a sample.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "breaking_thread.h"
#include "host/hostctl.h"
#include "object/object_parameters.h"
#include "render/object_splats.h"
#include "render/render_objects.h"
#include "splat_store_fixture.h"
#include "store/point_cloud_collection.h"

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
    return AddShownCloud(key, std::vector<Vector>(static_cast<size_t>(points)),
                         std::vector<Vector32>(static_cast<size_t>(points), Vector32(1, 0, 0)));
  }
  BaseObject* AddShownCloud(Int32 key, const std::vector<Vector>& positions,
                            const std::vector<Vector32>& colours) {
    return Shown(AddCloudWithPoints(document_, key, positions, colours));
  }
  static BaseObject* Shown(BaseObject* cloud) {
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

  // The splats the enabled objects build, in the order built; the hook lets them go.
  std::vector<SplatRecord> BuildSplats() {
    DescriptorArray descriptors;
    EXPECT_EQ(CollectRenderObjects(*document_, *hook_, descriptors, nullptr), 0);
    std::vector<SplatRecord> splats(hook_->splats.begin(), hook_->splats.end());
    hook_->splats.Reset();
    return splats;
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

// Thousands of small clouds build the splats that one cloud of all their points builds, in the same
// order: each small one on one thread, the large one in pieces on every thread.
TEST_F(SplatFramesTest, ManySmallCloudsBuildTheSplatsOfOneCloudOfTheirPoints) {
  constexpr Int32 kClouds = 4000;
  constexpr Int32 kPointsEach = 20;
  std::mt19937 random(5);
  std::uniform_real_distribution<Float> coordinate(-1.0, 1.0);
  std::uniform_real_distribution<Float32> channel(0.0f, 1.0f);
  std::vector<Vector> positions(kClouds * kPointsEach);
  std::vector<Vector32> colours(positions.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    positions[i] = Vector(coordinate(random), coordinate(random), coordinate(random));
    colours[i] = Vector32(channel(random), channel(random), channel(random));
  }
  BaseObject* const whole = AddShownCloud(1, positions, colours);
  // Each new object goes first: the last part is added first, so that the parts come in order.
  std::vector<BaseObject*> parts;
  for (Int32 c = kClouds - 1; c >= 0; --c) {
    const auto first = static_cast<std::ptrdiff_t>(c * kPointsEach);
    parts.push_back(AddShownCloud(2 + c, {positions.begin() + first, positions.begin() + first + kPointsEach},
                                  {colours.begin() + first, colours.begin() + first + kPointsEach}));
    parts.back()->SetDeformMode(false);
  }
  const std::vector<SplatRecord> ofOne = BuildSplats();
  whole->SetDeformMode(false);
  for (BaseObject* part : parts)
    part->SetDeformMode(true);
  const std::vector<SplatRecord> ofMany = BuildSplats();

  ASSERT_EQ(ofOne.size(), positions.size());
  ASSERT_EQ(ofMany.size(), ofOne.size());
  for (size_t i = 0; i < ofOne.size(); ++i) {
    SplatRecord expected = ofOne[i];
    expected.descriptor = static_cast<UInt16>(i / kPointsEach);  // one descriptor a cloud
    ASSERT_TRUE(SplatFields(ofMany[i]) == SplatFields(expected)) << i;
  }
}

// What the objects' builds give when the collected objects are built one after the other on one thread:
// the splats, the descriptors' corner counts and outlines, the keep count and the result.
struct BuiltScene {
  std::vector<SplatRecord> splats;
  std::vector<std::pair<Int32, Float64>> descriptors;
  Int32 keep = 0;
  Int32 result = 0;
};

BuiltScene Built(const SplatArray& splats, const DescriptorArray& descriptors, Int32 keep, Int32 result) {
  BuiltScene built{{splats.begin(), splats.end()}, {}, keep, result};
  for (const ObjectRenderDescriptor& descriptor : descriptors)
    built.descriptors.emplace_back(descriptor.cornerCount, descriptor.outline);
  return built;
}

// Small clouds and point objects build side by side and are appended in order: their splats, descriptors,
// keep count and result are those of building them one after the other, with a large cloud between
// them, when the descriptors run out part of the way, and with a thread that asks for a break; on one
// job thread and on all of them. Objects of every size follow each other, some keeping only part of their
// points (a visible range), some none, some adding no descriptor, so that splats move down the array
// and change their descriptor index behind them.
TEST_F(SplatFramesTest, ObjectsBuiltSideBySideGiveWhatTheyGiveOneAfterTheOther) {
  struct Case {
    const char* what;
    Int32 clouds;
    Int32 largeAt;  // the cloud of 40,000 points; -1 none
    Int descriptorsBefore;
    Int breakAtPoll;  // -1 never; -2 no thread
    Bool nested;      // every 13th cloud lies below the one before, which ends a run
  };
  const Case cases[] = {
      {"small clouds and point objects", 700, -1, 0, -2, true},
      {"a large cloud between small ones", 300, 150, 0, -2, true},
      {"more objects than descriptors fit", 700, -1, kMaxSplatDescriptors - 300, -2, true},
      {"a thread that never breaks", 300, 100, 0, -1, true},
      {"a break before the build", 300, -1, 0, 0, true},
      {"runs of many pieces", 900, -1, 0, -2, false},
      {"runs of many pieces, more objects than descriptors fit", 900, -1, kMaxSplatDescriptors - 500, -2,
       false},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    std::mt19937 random(11);
    std::uniform_real_distribution<Float> coordinate(-1.0, 1.0);
    std::uniform_real_distribution<Float32> channel(0.0f, 1.0f);
    BaseObject* previous = nullptr;
    for (Int32 k = 0; k < c.clouds; ++k) {
      const Int32 points = k == c.largeAt ? 40000 : 1 + (k * 37) % 200;
      std::vector<Vector> positions(static_cast<size_t>(points));
      std::vector<Vector32> colours(positions.size());
      for (size_t i = 0; i < positions.size(); ++i) {
        positions[i] = Vector(coordinate(random), coordinate(random), coordinate(random));
        colours[i] = Vector32(channel(random), channel(random), channel(random));
      }
      BaseObject* const cloud = AddShownCloud(1 + k, positions, colours);
      BaseContainer& data = *cloud->GetDataInstance();
      data.SetInt32(objparam::kSplatCorners, k % 6);
      data.SetFloat(objparam::kSplatOutline, 0.001 * k);
      data.SetBool(objparam::kKeepSplats, k % 7 == 0);
      if (k % 5 == 4) data.SetFloat(objparam::kClipRadius, 0.0);  // keeps no point
      if (k % 4 == 1) data.SetFloat(objparam::kRangeHigh, 0.7);   // keeps part of its points
      if (k % 11 == 10) data.SetInt32(objparam::kOutputMode, 1);  // builds no splats
      if (k % 3 == 0) {  // point objects below, the first of them without points
        BaseObject* const holder = BaseObject::Alloc(Onull);
        document_->InsertObject(holder, cloud, nullptr);
        for (Int32 n : {0, 1 + k % 60, 300}) {
          PointObject* const op = PointObject::Alloc(n);
          for (Int32 i = 0; i < n; ++i)
            op->GetPointW()[i] = Vector(coordinate(random), k, i);
          document_->InsertObject(op, holder, nullptr);
        }
      }
      if (c.nested && k % 13 == 12 && previous) {  // a cloud below a cloud
        cloud->Remove();
        document_->InsertObject(cloud, previous, nullptr);
      }
      previous = cloud;
    }

    std::optional<BreakingThread> thread;
    BaseThread* const polled = c.breakAtPoll >= -1 ? &thread.emplace(c.breakAtPoll) : nullptr;
    std::vector<BuiltScene> sideBySide;
    for (const Int threads : {Int(1), Int(0)}) {
      if (polled) thread.emplace(c.breakAtPoll);
      hostctl::LimitJobThreads(threads);
      DescriptorArray descriptors;
      ASSERT_TRUE(descriptors.Resize(c.descriptorsBefore));
      const Int32 result = CollectRenderObjects(*document_, *hook_, descriptors, polled);
      hostctl::LimitJobThreads(0);
      sideBySide.push_back(Built(hook_->splats, descriptors, hook_->keepCount, result));
      hook_->splats.Reset();
    }

    if (polled) thread.emplace(c.breakAtPoll);
    SplatArray splats;
    DescriptorArray descriptors;
    ASSERT_TRUE(descriptors.Resize(c.descriptorsBefore));
    Int32 keep = 0;
    Int32 oneAfterAnother = 0;
    const PointCloudCollection collected(*document_);
    for (Int32 i = 0; i < collected.GetCount() && oneAfterAnother == 0; ++i) {
      auto* const element = dynamic_cast<BaseObject*>(collected.GetNode(i));
      const Bool isCloud = element->GetType() == kSparvoObjectId;
      BaseObject* const settings = isCloud ? element : SettingsObjectOf(*element);
      if (settings)
        oneAfterAnother = BuildObjectSplats(keep, *document_, *settings, isCloud ? nullptr : element, splats,
                                            descriptors, polled);
    }
    const BuiltScene expected = Built(splats, descriptors, oneAfterAnother == 0 ? keep : 0, oneAfterAnother);

    // The scenes show what they are for: the descriptors run out, a break keeps every splat out.
    EXPECT_EQ(expected.result, c.descriptorsBefore > 0 ? 1 : 0) << c.what;
    EXPECT_EQ(expected.splats.empty(), c.breakAtPoll == 0) << c.what;
    for (size_t run = 0; run < sideBySide.size(); ++run) {
      const BuiltScene& built = sideBySide[run];
      SCOPED_TRACE(run == 0 ? "one job thread" : "every job thread");
      EXPECT_EQ(built.result, expected.result) << c.what;
      EXPECT_EQ(built.keep, expected.keep) << c.what;
      EXPECT_EQ(built.descriptors, expected.descriptors) << c.what;
      ASSERT_EQ(built.splats.size(), expected.splats.size()) << c.what;
      for (size_t i = 0; i < expected.splats.size(); ++i)
        ASSERT_TRUE(SplatFields(built.splats[i]) == SplatFields(expected.splats[i])) << c.what << " " << i;
    }
  }
}

// Each cloud renders the points of the record its own look-up finds: the first of two records with
// its key, and a copy of another document's record taken as the render collects the clouds, which
// the next render finds at home.
TEST_F(SplatFramesTest, CloudsRenderTheRecordsTheirLookUpFinds) {
  const auto points = [](Float x, Int32 n) {
    std::vector<Vector> positions;
    for (Int32 i = 0; i < n; ++i)
      positions.emplace_back(x, 0.1 * i, 0.0);
    return positions;
  };
  const auto red = [](Int32 n) { return std::vector<Vector32>(static_cast<size_t>(n), Vector32(1, 0, 0)); };
  BaseDocument* other = OpenDocument();
  AddCloudWithPoints(other, 300, points(0.5, 3), red(3));
  AddShownCloud(4, points(0.25, 2), red(2));
  Shown(AddCloudWithPoints(document_, 4, points(0.75, 5), red(5)));  // a second record with key 4
  BaseObject* const pasted = Shown(AddObject(document_, 300));
  // The last object added comes first: the pasted cloud, the second cloud of key 4, the first.
  std::vector<Vector> expected = points(0.5, 3);
  for (Int32 cloud = 0; cloud < 2; ++cloud)
    for (const Vector& p : points(0.25, 2))
      expected.push_back(p);
  for (int render = 0; render < 2; ++render) {
    SCOPED_TRACE(render);
    const std::vector<SplatRecord> splats = BuildSplats();
    std::vector<Vector> positions;
    for (const SplatRecord& splat : splats)
      positions.push_back(splat.position);
    EXPECT_EQ(positions, expected);
    EXPECT_NE(PluginData(pasted).GetDataKey(), 300);
    EXPECT_EQ(RecordOf(pasted), FindCloudRecord(Store(document_), PluginData(pasted).GetDataKey()));
  }
}

}  // namespace
