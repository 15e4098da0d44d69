// Splat building from a point-cloud object: the settings it reads, the splats and descriptor it
// appends, the points it drops, decimation, keeping, a break, and the descriptor limit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "breaking_thread.h"
#include "object/object_parameters.h"
#include "render/object_splats.h"
#include "render/splat_settings.h"
#include "splat_store_fixture.h"

namespace {

class SplatBuildTest : public StoreTest {
 protected:
  // A cloud of n points along x with a colour ramp, every point shown by the effects.
  BaseObject* AddLine(Int32 n) {
    std::vector<Vector> positions;
    std::vector<Vector32> colours;
    for (Int32 i = 0; i < n; ++i) {
      positions.emplace_back(i * 0.5, 1.0, 2.0);
      colours.emplace_back(static_cast<Float32>(i) / static_cast<Float32>(n), 0.25f, 1.0f);
    }
    cloud_ = AddCloudWithPoints(document_, 9, positions, colours);
    BaseContainer& data = Data();
    data.SetFloat(objparam::kHeightRangeLow, -100.0);
    data.SetFloat(objparam::kHeightRangeHigh, 100.0);
    data.SetFloat(objparam::kClipRadius, 1e6);
    return cloud_;
  }

  BaseContainer& Data() { return *cloud_->GetDataInstance(); }

  // A cloud of n points at random in a cube about the origin, with random colours, seen through
  // effects that change every point and hide some: colours by height through the gradient with
  // contrast, sizes by the distance from the centre, a grey band and the clip radius, radial quantizing.
  void AddEffectedCloud(Int32 n) {
    std::mt19937 random(7);
    std::uniform_real_distribution<Float> coordinate(-1.0, 1.0);
    std::uniform_real_distribution<Float32> channel(0.0f, 1.0f);
    std::vector<Vector> positions(static_cast<size_t>(n));
    std::vector<Vector32> colours(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
      positions[i] = Vector(coordinate(random), coordinate(random), coordinate(random));
      colours[i] = Vector32(channel(random), channel(random), channel(random));
    }
    cloud_ = AddCloudWithPoints(document_, 9, positions, colours);
    SetEffects();
  }
  void SetEffects() {
    BaseContainer& data = Data();
    data.SetFloat(objparam::kHeightRangeLow, -1.0);
    data.SetFloat(objparam::kHeightRangeHigh, 1.0);
    data.SetFloat(objparam::kClipRadius, 1.5);
    data.SetInt32(objparam::kColorMode, 6);
    data.SetFloat(objparam::kContrast, 0.3);
    data.SetInt32(objparam::kSizeMode, 7);
    data.SetFloat(objparam::kGreyClipLow, 0.9);
    data.SetFloat(objparam::kGreyClipHigh, 0.95);
    data.SetInt32(objparam::kQuantizeAxis, 3);
    data.SetFloat(objparam::kQuantizeSize, 0.01);
    data.SetFloat(objparam::kQuantizeStrength, 0.5);
  }

  // The splats built so far, which the next build no longer sees.
  std::vector<SplatRecord> TakeSplats() {
    std::vector<SplatRecord> taken(splats_.begin(), splats_.end());
    splats_.Flush();
    descriptors_.Flush();
    return taken;
  }

  Int32 Build(BaseThread* thread = nullptr) {
    return BuildObjectSplats(keep_, *document_, *cloud_, nullptr, splats_, descriptors_, thread);
  }

  BaseObject* cloud_ = nullptr;
  Int32 keep_ = 0;
  SplatArray splats_;
  DescriptorArray descriptors_;
};

TEST_F(SplatBuildTest, SettingsGiveShapeAndWords) {
  AddLine(1);
  struct Case {
    const char* what;
    Int32 corners;
    Float angle, edge, fade;
    Int32 cornerCount;
    Vector firstCorner;
    UInt16 edgeWord, fadeWord;
  };
  const Float nan = std::numeric_limits<Float>::quiet_NaN();
  const Case cases[] = {
      {"two corners are round", 2, 0.0, 0.75, 0.05, 0, Vector(), 49151, 62258},
      {"twenty corners are fifteen", 20, 0.0, 0.0, 0.0, 15, Vector(1, 0, 0), 0, 65535},
      {"three corners from angle 0", 3, 0.0, 1.0, 1.0, 3, Vector(1, 0, 0), 65535, 6},
      {"start angle", 4, std::numbers::pi / 2, 0.5, 0.5, 4, Vector(std::cos(std::numbers::pi / 2), 1, 0),
       32767, 32767},
      {"values beyond [0, 1] and no numbers are clamped", 0, nan, 1.5, -3.0, 0, Vector(), 65535, 65535},
      {"no numbers", 0, 0.0, nan, nan, 0, Vector(), 0, 65535},
      {"a start angle of no number is 0", 5, nan, 0.0, 0.0, 5, Vector(1, 0, 0), 0, 65535},
      {"an infinite start angle is 0", 5, std::numeric_limits<Float>::infinity(), 0.0, 0.0, 5,
       Vector(1, 0, 0), 0, 65535},
      {"a huge start angle is taken within a turn", 5, 1e300, 0.0, 0.0, 5,
       Vector(std::cos(std::fmod(1e300, 2 * std::numbers::pi)),
              std::sin(std::fmod(1e300, 2 * std::numbers::pi)), 0),
       0, 65535},
  };
  for (const Case& c : cases) {
    Data().SetInt32(objparam::kSplatCorners, c.corners);
    Data().SetFloat(objparam::kSplatStartAngle, c.angle);
    Data().SetFloat(objparam::kSplatEdge, c.edge);
    Data().SetFloat(objparam::kSplatFade, c.fade);
    const SplatSettings settings = ReadSplatSettings(*cloud_);
    EXPECT_EQ(settings.descriptor.cornerCount, c.cornerCount) << c.what;
    EXPECT_EQ(settings.descriptor.corners[0], c.firstCorner) << c.what;
    if (c.cornerCount > 0) {
      EXPECT_EQ(settings.descriptor.corners[static_cast<size_t>(c.cornerCount)], Vector());
      // The corners go once around the circle.
      for (Int32 k = 1; k < c.cornerCount; ++k)
        EXPECT_NEAR((settings.descriptor.corners[static_cast<size_t>(k)] -
                     settings.descriptor.corners[static_cast<size_t>(k - 1)])
                        .GetLength(),
                    2.0 * std::sin(std::numbers::pi / c.cornerCount), 1e-9)
            << c.what;
    }
    EXPECT_EQ(settings.edgeWord, c.edgeWord) << c.what;
    EXPECT_EQ(settings.fadeWord, c.fadeWord) << c.what;
  }
  // The defaults: occlusion on with a soft distance of 1, flat, no outline, fixed pixel size.
  const SplatSettings defaults = ReadSplatSettings(*cloud_);
  EXPECT_TRUE(defaults.descriptor.occlusion);
  EXPECT_EQ(defaults.descriptor.softDistance, 1.0);
  EXPECT_EQ(defaults.descriptor.outline, 1.0);
  EXPECT_EQ(defaults.descriptor.shading, 0);
  EXPECT_TRUE(defaults.fixedPixelSize);
  Data().SetBool(objparam::kSplatOcclusion, false);
  Data().SetFloat(objparam::kSplatOutline, 0.2);
  EXPECT_EQ(ReadSplatSettings(*cloud_).descriptor.softDistance, 0.0);
  EXPECT_DOUBLE_EQ(ReadSplatSettings(*cloud_).descriptor.outline, 0.8);
}

TEST(SplatColourWordTest, ChannelsAreClampedAndTruncated) {
  EXPECT_EQ(ColourWord(1.5), 65535);
  EXPECT_EQ(ColourWord(-0.2), 0);
  EXPECT_EQ(ColourWord(0.5), 32767);
  EXPECT_EQ(ColourWord(std::numeric_limits<Float>::quiet_NaN()), 0);
}

TEST_F(SplatBuildTest, EveryShownPointBecomesASplatInWorldSpace) {
  AddLine(10);
  Matrix mg;
  mg.off = Vector(100, 0, 0);
  cloud_->SetMg(mg);
  Data().SetFloat(objparam::kPointSize, 3.0);
  Data().SetInt32(objparam::kSplatWorldSize, 1);
  ASSERT_EQ(Build(), 0);
  ASSERT_EQ(splats_.GetCount(), 10);
  ASSERT_EQ(descriptors_.GetCount(), 1);
  for (Int32 i = 0; i < 10; ++i) {
    const SplatRecord& splat = splats_[i];
    EXPECT_EQ(splat.position, Vector(100 + i * 0.5, 1.0, 2.0));
    EXPECT_EQ(splat.size, 3.0f);
    EXPECT_EQ(splat.builtSize, 3.0f);
    EXPECT_EQ(splat.red, ColourWord(static_cast<Float32>(i) / 10.0f));
    EXPECT_EQ(splat.green, 16383);
    EXPECT_EQ(splat.blue, 65535);
    EXPECT_EQ(splat.edge, 49151);
    EXPECT_EQ(splat.flags, 0);
    EXPECT_EQ(splat.descriptor, 0);
  }
  // A second object appends behind with its own descriptor; fixed pixel size by default.
  Data().SetInt32(objparam::kSplatWorldSize, 0);
  ASSERT_EQ(Build(), 0);
  ASSERT_EQ(splats_.GetCount(), 20);
  EXPECT_EQ(splats_[10].descriptor, 1);
  EXPECT_EQ(splats_[10].flags, kSplatFixedPixelSize);
}

TEST_F(SplatBuildTest, DecimationThinsTheCloudUnlessEveryPointIsAskedFor) {
  AddLine(10);
  struct Case {
    Bool all;
    Int32 decimation;
    Int splats;
  };
  for (const Case& c : {Case{false, 2, 3}, Case{true, 2, 10}, Case{false, 0, 10}, Case{false, 1, 5}}) {
    splats_.Flush();
    Data().SetBool(objparam::kRenderAllPoints, c.all);
    Data().SetInt32(objparam::kDecimation, c.decimation);
    ASSERT_EQ(Build(), 0);
    EXPECT_EQ(splats_.GetCount(), c.splats) << c.all << " " << c.decimation;
  }
  EXPECT_EQ(splats_[1].position.x, 1.0) << "every second point";
}

TEST_F(SplatBuildTest, WeightsBelowTheThresholdCostNoSplat) {
  // The size follows the red channel: the weights are the reds times the point size 1.
  const Float32 justBelow = static_cast<Float32>(0.000001);
  ASSERT_LT(static_cast<Float64>(justBelow), 0.000001) << "the single nearest to 0.000001 lies below it";
  AddLine(1);
  const std::vector<Vector32> reds = {Vector32(justBelow, 0, 0), Vector32(0.0000011f, 0, 0),
                                      Vector32(0, 0, 0), Vector32(0.5f, 0, 0)};
  cloud_ = AddCloudWithPoints(document_, 10, std::vector<Vector>(reds.size(), Vector(0, 1, 2)), reds);
  BaseContainer& data = Data();
  data.SetFloat(objparam::kHeightRangeLow, -100.0);
  data.SetFloat(objparam::kHeightRangeHigh, 100.0);
  data.SetFloat(objparam::kClipRadius, 1e6);
  data.SetInt32(objparam::kSizeMode, 1);
  ASSERT_EQ(Build(), 0);
  ASSERT_EQ(splats_.GetCount(), 2);
  EXPECT_EQ(splats_[0].size, 0.0000011f);
  EXPECT_EQ(splats_[1].size, 0.5f);
  // Nothing kept: no splat and no descriptor.
  data.SetFloat(objparam::kClipRadius, 0.0);
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(splats_.GetCount(), 2);
  EXPECT_EQ(descriptors_.GetCount(), 1);
}

TEST_F(SplatBuildTest, OnlyOutputModeZeroRendersAndKeepingCountsWithoutSplats) {
  AddLine(4);
  Data().SetBool(objparam::kKeepSplats, true);
  Data().SetInt32(objparam::kOutputMode, 1);
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(splats_.GetCount(), 0);
  EXPECT_EQ(keep_, 0);
  Data().SetInt32(objparam::kOutputMode, 0);
  Data().SetFloat(objparam::kClipRadius, 0.0);  // every point hidden
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(splats_.GetCount(), 0);
  EXPECT_EQ(keep_, 1);
}

TEST_F(SplatBuildTest, ABreakWhileWritingKeepsOnlyTheWrittenSplats) {
  AddLine(10000);
  BreakingThread counting(-1);
  ASSERT_EQ(Build(&counting), 0);
  ASSERT_EQ(splats_.GetCount(), 10000);
  // The writing polls last, at points 0, 4096 and 8192: stop at its second poll.
  splats_.Flush();
  descriptors_.Flush();
  BreakingThread stopping(counting.Polls() - 2);
  ASSERT_EQ(Build(&stopping), 0);
  ASSERT_EQ(splats_.GetCount(), 4096);
  EXPECT_EQ(splats_[4095].position.x, 4095 * 0.5);
  EXPECT_EQ(splats_[4095].descriptor, 0);
  // A break before anything is stored leaves nothing.
  splats_.Flush();
  descriptors_.Flush();
  BreakingThread early(counting.Polls() - 4);
  ASSERT_EQ(Build(&early), 0);
  EXPECT_EQ(splats_.GetCount(), 0);
  EXPECT_EQ(descriptors_.GetCount(), 0);
}

// A cloud of several pieces of work: the splats are the same, in the same order, on any number of the
// job system's threads, for a cloud and for a point object below it (whose effects measure its box).
TEST_F(SplatBuildTest, ManyPointsBuildTheSameSplatsOnAnyNumberOfThreads) {
  constexpr Int32 kPoints = 5 * 65536 + 1234;
  AddEffectedCloud(kPoints);
  PolygonObject* const object = PolygonObject::Alloc(kPoints, 0);
  VariableTag* const tag = object->MakeVariableTag(Tvertexcolor, kPoints);
  ASSERT_NE(tag, nullptr);
  auto* const entries = static_cast<Float32*>(tag->GetDataAddressW());
  for (Int32 i = 0; i < kPoints; ++i) {
    object->GetPointW()[i] = Vector(std::sin(i * 0.1), std::cos(i * 0.37), (i % 1000) * 0.002);
    for (Int32 channel = 0; channel < 4; ++channel)
      entries[4 * i + channel] = static_cast<Float32>((i * (channel + 3)) % 101) / 100.0f;
  }
  document_->InsertObject(object, cloud_, nullptr);
  const auto build = [&] {
    EXPECT_EQ(Build(), 0);
    EXPECT_EQ(BuildObjectSplats(keep_, *document_, *cloud_, object, splats_, descriptors_, nullptr), 0);
    return TakeSplats();
  };
  hostctl::LimitJobThreads(1);
  const std::vector<SplatRecord> onOne = build();
  // Hidden points leave gaps in every piece.
  ASSERT_GT(onOne.size(), static_cast<size_t>(kPoints));
  ASSERT_LT(onOne.size(), static_cast<size_t>(2 * kPoints - 1000));
  for (const Int threads : {2, 3, 8, 64, 0}) {
    hostctl::LimitJobThreads(threads);
    const std::vector<SplatRecord> onMany = build();
    ASSERT_EQ(onMany.size(), onOne.size()) << threads;
    for (size_t i = 0; i < onOne.size(); ++i)
      ASSERT_TRUE(SplatFields(onMany[i]) == SplatFields(onOne[i])) << threads << " threads, splat " << i;
  }
}

// A break on many threads keeps a run of the splats from the first on, each as built without a break,
// and nothing once it comes before the splats are written.
TEST_F(SplatBuildTest, ABreakOnManyThreadsKeepsTheSplatsFromTheFirstOn) {
  AddEffectedCloud(5 * 65536 + 1234);
  BreakingThread counting(-1);
  ASSERT_EQ(Build(&counting), 0);
  const std::vector<SplatRecord> whole = TakeSplats();
  for (const Int threads : {1, 8}) {
    hostctl::LimitJobThreads(threads);
    // The writing polls last, once in each piece for every 4096 points: the last polls fall into it.
    BreakingThread whileWriting(counting.Polls() - 20);
    ASSERT_EQ(Build(&whileWriting), 0);
    EXPECT_LT(splats_.GetCount(), static_cast<Int>(whole.size())) << threads;
    if (threads == 1) {
      EXPECT_GT(splats_.GetCount(), 0);
    }
    const std::vector<SplatRecord> kept = TakeSplats();
    for (size_t i = 0; i < kept.size(); ++i)
      ASSERT_TRUE(SplatFields(kept[i]) == SplatFields(whole[i])) << threads << " threads, splat " << i;
    BreakingThread whileMeasuring(counting.Polls() / 3);
    ASSERT_EQ(Build(&whileMeasuring), 0);
    EXPECT_EQ(splats_.GetCount(), 0) << threads;
    EXPECT_EQ(descriptors_.GetCount(), 0) << threads;
  }
}

TEST_F(SplatBuildTest, NoDescriptorIndexIsHandedOutBeyondSixteenBits) {
  AddLine(3);
  ASSERT_TRUE(descriptors_.Resize(kMaxSplatDescriptors - 1));
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(splats_[0].descriptor, 65535);
  EXPECT_EQ(Build(), 1);
  EXPECT_EQ(splats_.GetCount(), 3);
  EXPECT_EQ(descriptors_.GetCount(), kMaxSplatDescriptors);
}

}  // namespace
