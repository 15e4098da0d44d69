// The point-cloud object's drawing: which output modes draw, the info texts, the refresh of the
// ranges, decimation by buckets, the visible range, rebuilds, deferred children, failures of the
// host's buffers and the camera's frame after a load.
#include <algorithm>
#include <cmath>
#include <string>

#include "object/document_units.h"
#include "object/object_messages.h"
#include "points/vector_helpers.h"
#include "store/cloud_record.h"
#include "viewport/point_uniforms.h"
#include "viewport_fixture.h"

namespace {

using viewportfixture::CloudPoint;
using viewportfixture::LayerPoints;

// n points on a grid in the plane z = 0, 4 units apart, every one on a pixel of its own.
std::vector<CloudPoint> Grid(Int32 n, Int32 columns = 8) {
  std::vector<CloudPoint> points;
  for (Int32 i = 0; i < n; ++i)
    points.push_back({Vector((i % columns) * 4.0 - 14.0, (i / columns) * 4.0 - 14.0, 0.0), Vector32(1.0f)});
  return points;
}

class ObjectDrawingTest : public viewportfixture::ViewportTest {
 protected:
  // A grid cloud of n points of size 1 that shows every point.
  BaseObject* AddGrid(Int32 n) {
    BaseObject* op = AddCloud({{0, Grid(n)}});
    ShowEverything(op);
    return op;
  }
  static void ShowEverything(BaseObject* op) {
    Data(op).SetFloat(objparam::kHeightClipLow, -1.0);
    Data(op).SetFloat(objparam::kClipRadiusFactor, 2.0);
  }
  Int64 DrawsDuring(const std::function<void()>& drawing) {
    const Int64 before = hostview::SubBufferDrawCount();
    drawing();
    return hostview::SubBufferDrawCount() - before;
  }
  std::vector<std::string> ErrorOnBufferLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : hostctl::ConsoleLines())
      if (line.starts_with("error on buffer")) lines.push_back(line);
    return lines;
  }
};

TEST_F(ObjectDrawingTest, OnlyTheOutputModesThatShowPointsDraw) {
  BaseObject* op = AddGrid(64);
  BaseDrawHelp help(view_, document_, op, DRAWFLAGS::NONE);
  for (const Int32 mode : {0, 1, 3, 7, 2, 4, 5, 6, 99}) {
    Data(op).SetInt32(objparam::kOutputMode, mode);
    const Bool draws = mode == 0 || mode == 1 || mode == 3 || mode == 7;
    ASSERT_TRUE(Draw());
    EXPECT_EQ(LitPixels(), draws ? 64 : 0) << "mode " << mode;
    EXPECT_EQ(PluginData(op).Draw(op, DRAWPASS::OBJECT, view_, &help),
              draws ? DRAWRESULT::OK : DRAWRESULT::SKIP);
  }
  // Other passes get the host's answer.
  Data(op).SetInt32(objparam::kOutputMode, 0);
  EXPECT_EQ(PluginData(op).Draw(op, DRAWPASS::HANDLES, view_, &help), DRAWRESULT::SKIP);
}

TEST_F(ObjectDrawingTest, InfoTextsCountThePointsShownAndStayWhileTheViewMoves) {
  std::vector<CloudPoint> points(1000, CloudPoint{Vector(0, 0, 0)});
  BaseObject* op = AddCloud({{0, points, 4326}});
  Data(op).SetInt32(objparam::kDecimation, 2);  // step 4
  ASSERT_TRUE(Draw());
  EXPECT_EQ(Data(op).GetString(objparam::kTotalPointsText), "1000");
  EXPECT_EQ(Data(op).GetString(objparam::kShownPointsText), "250");
  EXPECT_EQ(Data(op).GetString(objparam::kLayerCountText), "1");
  EXPECT_EQ(Data(op).GetString(objparam::kGeoCodeInfoText), "4326");
  Data(op).SetFloat(objparam::kRangeHigh, 0.5);
  Data(op).SetString(objparam::kShownPointsText, "unchanged");
  ASSERT_TRUE(Draw(DRAWFLAGS::INMOVE));
  EXPECT_EQ(Data(op).GetString(objparam::kShownPointsText), "unchanged");
  ASSERT_TRUE(Draw());
  EXPECT_EQ(Data(op).GetString(objparam::kShownPointsText), "125");

  BaseObject* empty = AddCloud({});
  ASSERT_TRUE(Draw());
  EXPECT_EQ(Data(empty).GetString(objparam::kTotalPointsText), "0");
  EXPECT_EQ(Data(empty).GetString(objparam::kGeoCodeInfoText), "no epsg code");
}

TEST_F(ObjectDrawingTest, TheFirstDrawAfterALoadRefreshesTheRangesOnce) {
  BaseObject* op = AddCloud({{0, {{Vector(-10, -5, 2)}, {Vector(10, 15, 6)}}}});
  BaseContainer* settings = document_->GetSettingsInstance(DOCUMENTSETTINGS::DOCUMENT);
  settings->SetFloat(2115, 0.0);
  settings->SetFloat(2116, 5.0);
  ASSERT_TRUE(Draw());
  EXPECT_EQ(Data(op).GetFloat(objparam::kHeightRangeLow), -5.0);
  EXPECT_EQ(Data(op).GetFloat(objparam::kHeightRangeHigh), 15.0);
  EXPECT_NEAR(Data(op).GetFloat(objparam::kClipRadius), std::sqrt(100.0 + 100.0 + 4.0), 1e-12);
  EXPECT_EQ(Data(op).GetVector(objparam::kFalloffCentre), Vector(0, 5, 4));
  EXPECT_FALSE(Data(op).GetBool(objparam::kRefreshRanges));
  EXPECT_EQ(settings->GetInt32(2114), 4);  // the document's range (5) is below the radius
  Data(op).SetFloat(objparam::kHeightRangeLow, -2.0);
  ASSERT_TRUE(Draw());
  EXPECT_EQ(Data(op).GetFloat(objparam::kHeightRangeLow), -2.0);
}

TEST_F(ObjectDrawingTest, DecimationDrawsEveryStepthBucketAndMoreSparselyElsewhere) {
  BaseObject* op = AddGrid(64);
  BaseDraw* other = hostview::AddView(document_);
  hostview::SetViewSize(other, 65, 49);
  hostview::LookAt(other, Vector(0, 0, -100), Vector(0, 0, 0));
  hostview::SetClipRange(other, 1, 1000);
  struct Case {
    Int32 decimation;
    BaseDraw* view;
    DRAWFLAGS flags;
    Int64 buckets;
  };
  const std::vector<Case> cases = {
      {0, view_, DRAWFLAGS::NONE, 32},  {0, other, DRAWFLAGS::NONE, 16}, {0, view_, DRAWFLAGS::INMOVE, 16},
      {2, view_, DRAWFLAGS::NONE, 8},   {5, view_, DRAWFLAGS::NONE, 1},  {5, other, DRAWFLAGS::INMOVE, 1},
      {4, other, DRAWFLAGS::INMOVE, 1}, {3, other, DRAWFLAGS::NONE, 2},
  };
  for (const Case& c : cases) {
    Data(op).SetInt32(objparam::kDecimation, c.decimation);
    EXPECT_EQ(DrawsDuring([&] { Draw(c.flags, c.view); }), c.buckets)
        << "decimation " << c.decimation << (c.view == other ? " other view" : "");
  }
  // In the other view every second bucket: the points of the even buckets.
  Data(op).SetInt32(objparam::kDecimation, 0);
  ASSERT_TRUE(Draw(DRAWFLAGS::NONE, other));
  const std::vector<CloudPoint> points = Grid(64);
  for (Int32 i = 0; i < 64; ++i) {
    const Vector s = other->WS(points[static_cast<size_t>(i)].position);
    const hostview::Pixel pixel = hostview::ReadPixel(other, static_cast<Int32>(std::lround(s.x)),
                                                      static_cast<Int32>(std::lround(s.y)));
    EXPECT_EQ(pixel == Background(), i % 2 == 1) << "point " << i;
  }
  // Snapping keeps a moving view as dense as a still one.
  hostview::SetSnapEnabled(document_, true);
  EXPECT_EQ(DrawsDuring([&] { Draw(DRAWFLAGS::INMOVE); }), 32);
}

TEST_F(ObjectDrawingTest, TheVisibleRangeCutsEveryBucket) {
  BaseObject* op = AddGrid(64);  // two vertices per bucket
  struct Case {
    Float low, high;
    Int32 lit;
  };
  std::vector<Case> cases = {
      {0.0, 1.0, 64}, {0.0, 0.5, 32},  // each bucket draws its first vertex
      {0.5, 1.0, 32},                  // the first vertex of each bucket is hidden
      {0.8, 0.2, 32},                  // read as 0.2 to 0.8
      {0.0, 0.0, 0},  {0.0, 1.7, 64},  // beyond 1 a bucket draws whole and no more
      {0.6, 0.6, 0},
  };
  // Fractions far beyond the range are cut to it; no number draws nothing.
  const Float nan = std::nan("");
  cases.insert(cases.end(), {{0.0, 1e300, 64}, {-1e300, 1e300, 64}, {0.0, nan, 0}, {nan, 1.0, 0}});
  for (const Case& c : cases) {
    Data(op).SetFloat(objparam::kRangeLow, c.low);
    Data(op).SetFloat(objparam::kRangeHigh, c.high);
    ASSERT_TRUE(Draw());
    EXPECT_EQ(LitPixels(), c.lit) << c.low << " to " << c.high;
    // The count of shown points stays a count of the cloud's points.
    const Int32 counted = std::stoi(Data(op).GetString(1302).GetStdString());
    EXPECT_TRUE(counted >= 0 && counted <= 64) << counted << " for " << c.low << " to " << c.high;
  }
  EXPECT_TRUE(ErrorOnBufferLines().empty());
}

TEST_F(ObjectDrawingTest, TheBucketsAreRebuiltOnlyWhenDirty) {
  BaseObject* op = AddGrid(64);
  VertexBucketStore& store = PluginData(op).GetRenderState();
  ASSERT_TRUE(Draw());
  EXPECT_FALSE(store.dirty);
  EXPECT_EQ(hostview::LiveSubBufferCount(), 32);
  const GlVertexSubBufferData* first = store.buckets[0].subBuffer;
  ASSERT_TRUE(Draw());
  EXPECT_EQ(store.buckets[0].subBuffer, first);
  for (const VertexBucket& bucket : store.buckets)
    EXPECT_EQ(bucket.vertices, nullptr);  // the points live on the GPU only
  store.dirty = true;
  ASSERT_TRUE(Draw());
  EXPECT_EQ(hostview::LiveSubBufferCount(), 32);
  // A disabled object sets its program up but draws no bucket.
  op->SetDeformMode(false);
  EXPECT_EQ(DrawsDuring([&] { Draw(); }), 0);
  EXPECT_EQ(LitPixels(), 0);
}

TEST_F(ObjectDrawingTest, ASubBufferThatCannotBeMadeLeavesItsBucketAndAllLaterOnesEmpty) {
  BaseObject* op = AddGrid(64);
  ASSERT_TRUE(Draw());
  // The cloud grows (every bucket gets more vertices) and the eleventh sub-buffer cannot be made.
  AppendLayer(GetCloudRecord(PluginData(op), op)->sets[0], {0, Grid(64)});
  PluginData(op).GetRenderState().dirty = true;
  hostview::FailSubBufferAllocations(10);
  ASSERT_TRUE(Draw());
  const VertexBucketStore& store = PluginData(op).GetRenderState();
  EXPECT_EQ(hostview::LiveSubBufferCount(), 10);
  for (Int32 k = 10; k < kVertexBucketCount; ++k) {
    EXPECT_EQ(store.buckets[k].subBuffer, nullptr) << k;
    EXPECT_EQ(store.buckets[k].count, 0) << k;
  }
  // None of them draws an old buffer with a new count: every draw the host got was in range.
  EXPECT_TRUE(ErrorOnBufferLines().empty());
  EXPECT_EQ(DrawsDuring([&] { Draw(); }), 10);
  PluginData(op).GetRenderState().dirty = true;
  ASSERT_TRUE(Draw());
  EXPECT_EQ(hostview::LiveSubBufferCount(), 32);
}

TEST_F(ObjectDrawingTest, ABucketTheHostFailsToDrawIsReportedAndReleased) {
  BaseObject* op = AddGrid(64);
  hostview::FailSubBufferDraws(3);
  ASSERT_TRUE(Draw());
  EXPECT_EQ(ErrorOnBufferLines(), (std::vector<std::string>{"error on buffer 3"}));
  EXPECT_EQ(PluginData(op).GetRenderState().buckets[3].subBuffer, nullptr);
  EXPECT_EQ(LitPixels(), 62);
  EXPECT_EQ(DrawsDuring([&] { Draw(); }), 31);
}

TEST_F(ObjectDrawingTest, WithoutAVertexBufferOrAFactoryNothingIsDrawn) {
  BaseObject* op = AddGrid(64);
  hostview::FailVertexBufferRequests(true);
  ASSERT_TRUE(Draw());
  EXPECT_EQ(Data(op).GetString(objparam::kTotalPointsText), "0");
  EXPECT_EQ(LitPixels(), 0);
  hostview::FailVertexBufferRequests(false);
  hostview::FailFactoryRequests(true);
  ASSERT_TRUE(Draw());
  EXPECT_EQ(LitPixels(), 0);
  EXPECT_EQ(hostview::LiveSubBufferCount(), 32);  // the due rebuild still happened
  hostview::FailFactoryRequests(false);
  ASSERT_TRUE(Draw());
  EXPECT_EQ(LitPixels(), 64);
}

TEST_F(ObjectDrawingTest, GlErrorsGoToTheConsoleWithTheReleasesPrefix) {
  EXPECT_FALSE(PrintGLError(GlProgramType::VERTEX, "0:3(1): error: syntax error"));
  EXPECT_EQ(hostctl::ConsoleLines().back(), "sparvo glerror 0:3(1): error: syntax error");
}

TEST_F(ObjectDrawingTest, AChildWaitsOnceForItsParentsFrameThenPlacesItselfByACopy) {
  // The parent's first layer is geo-coded; the parent itself never draws (an output mode that shows
  // no points).
  BaseObject* parent = AddCloud({{0, Grid(16), 5}});
  Data(parent).SetInt32(objparam::kOutputMode, 6);
  // The child draws with the parent's settings; without a draw of its own the parent has no clip
  // radius yet.
  Data(parent).SetFloat(objparam::kClipRadius, 1000.0);
  // Placed 200 units wide whatever the document's unit.
  Data(parent).SetFloat(objparam::kCloudSize, 200.0 / GetDocumentUnitScale(document_));
  ShowEverything(parent);
  BaseObject* child = AddCloud({{0, Grid(64), 5}}, parent);
  ASSERT_TRUE(Draw());
  EXPECT_EQ(GetDeferredDrawCount(), 1);
  EXPECT_EQ(LitPixels(), 0);
  ASSERT_TRUE(Draw());
  EXPECT_GT(LitPixels(), 0);
  const CacheLayer* parentLayer = GetCloudLayer(*GetCloudRecord(PluginData(parent), parent), 0);
  EXPECT_FALSE(parentLayer->settings.extentsComputed);  // the child used a copy
  EXPECT_EQ(PluginData(child).GetRenderState().reference, parentLayer);
}

TEST_F(ObjectDrawingTest, AParentThatDrawsFirstLetsItsChildDrawAtOnce) {
  BaseObject* parent = AddCloud({{0, Grid(16), 5}});
  BaseObject* child = AddCloud({{0, Grid(64), 5}}, parent);
  ASSERT_TRUE(Draw());
  EXPECT_EQ(GetDeferredDrawCount(), 0);
  EXPECT_TRUE(PluginData(child).GetRenderState().buckets[0].subBuffer != nullptr);
}

TEST_F(ObjectDrawingTest, AChildIsPlacedAsLargeAsItsParentInEveryDocumentUnit) {
  for (const DOCUMENT_UNIT unit : {DOCUMENT_UNIT::CM, DOCUMENT_UNIT::M}) {
    document_->GetSettingsInstance(DOCUMENTSETTINGS::DOCUMENT)
        ->SetData(2117, GeData(CUSTOMDATATYPE_UNITSCALE, UnitScaleData(1.0, unit)));
    // Parent and child hold the same geo-coded points: placed alike, they cover the same box.
    BaseObject* parent = AddCloud({{0, Grid(16), 5}});
    BaseObject* child = AddCloud({{0, Grid(16), 5}}, parent);
    Data(parent).SetFloat(objparam::kCloudSize, 3.0);
    ASSERT_TRUE(Draw());
    ASSERT_TRUE(Draw());
    const BoundingBox parentBox = PluginData(parent).GetBox();
    const BoundingBox drawn = PluginData(child).GetBox();
    ASSERT_TRUE(parentBox.valid && drawn.valid);
    EXPECT_EQ(parentBox.max.x - parentBox.min.x, 3.0 * GetDocumentUnitScale(document_));
    EXPECT_EQ(drawn.min, parentBox.min) << static_cast<int>(unit);
    EXPECT_EQ(drawn.max, parentBox.max) << static_cast<int>(unit);
    // What the child hands out lies where it is drawn.
    VectorBuffer positions;
    ASSERT_TRUE(child->Message(MSG_POINTCLOUD_GETPOSITIONS, &positions));
    FreeVectorBuffer(positions);
    EXPECT_EQ(PluginData(child).GetBox().min, drawn.min);
    EXPECT_EQ(PluginData(child).GetBox().max, drawn.max);
  }
}

TEST_F(ObjectDrawingTest, AParentsNewSizeRebuildsTheChildrenItPlaces) {
  BaseObject* parent = AddCloud({{0, Grid(16), 5}});
  BaseObject* child = AddCloud({{0, Grid(16), 5}}, parent);
  ASSERT_TRUE(Draw());
  ASSERT_TRUE(Draw());
  ASSERT_FALSE(PluginData(child).GetRenderState().dirty);
  ASSERT_TRUE(hostctl::SetParameterLikeUser(parent, DescID(objparam::kCloudSize), GeData(7.0)));
  EXPECT_TRUE(PluginData(child).GetRenderState().dirty);
  EXPECT_TRUE(Data(child).GetBool(objparam::kRefreshRanges));
  ASSERT_TRUE(Draw());
  EXPECT_EQ(PluginData(child).GetBox().min, PluginData(parent).GetBox().min);
  EXPECT_EQ(PluginData(child).GetBox().max, PluginData(parent).GetBox().max);
}

TEST_F(ObjectDrawingTest, TheNextRebuildOfAnObjectWithoutParentAsksForARedrawOfWaitingChildren) {
  BaseObject* parent = AddCloud({{0, Grid(16), 5}});
  Data(parent).SetInt32(objparam::kOutputMode, 6);
  AddCloud({{0, Grid(16), 5}}, parent);
  ASSERT_TRUE(Draw());
  ASSERT_EQ(GetDeferredDrawCount(), 1);
  hostctl::ClearPendingEvents();
  BaseObject* other = AddCloud({{0, Grid(16)}});
  ASSERT_TRUE(Draw());
  EXPECT_EQ(GetDeferredDrawCount(), 0);
  EXPECT_GT(hostctl::PendingEvents(), 0);
  EXPECT_FALSE(PluginData(other).GetRenderState().dirty);
}

TEST_F(ObjectDrawingTest, AFreshLoadMovesTheCameraBackToFrameTheCloud) {
  BaseObject* op = AddCloud({{0, {{Vector(-30, 0, 0)}, {Vector(30, 40, 0)}}}});
  PluginData(op).GetRenderState().frameView = true;
  const Matrix before = view_->GetMg();
  hostctl::ClearPendingEvents();
  ASSERT_TRUE(Draw());
  // Half of the half diagonal back along the viewing axis.
  const Float back = 0.5 * Vector(60, 40, 0).GetLength() / 2.0;
  EXPECT_NEAR((view_->GetMg().off - before.off).GetLength(), back, 1e-9);
  EXPECT_LT(view_->GetMg().off.z, before.off.z);
  EXPECT_FALSE(PluginData(op).GetRenderState().frameView);
  EXPECT_GT(hostctl::PendingEvents(), 0);
  ASSERT_TRUE(Draw());
  EXPECT_NEAR((view_->GetMg().off - before.off).GetLength(), back, 1e-9);  // only once
}

TEST_F(ObjectDrawingTest, NestedObjectsTakeTheOutermostSettingsButTheirOwnClasses) {
  BaseObject* outer = AddCloud({{0, {{Vector(0, -40, 0)}}}});
  BaseObject* middle = AddCloud({{0, {{Vector(0, -40, 0)}}}}, outer);
  BaseObject* inner = AddCloud({{0, {{Vector(0, -40, 0)}}}}, middle);
  EXPECT_EQ(FindSettingsObject(*inner), outer);
  EXPECT_EQ(FindSettingsObject(*outer), outer);
  BaseObject* null = BaseObject::Alloc(Onull);
  document_->InsertObject(null, nullptr, nullptr);
  BaseObject* belowNull = AddCloud({}, null);
  EXPECT_EQ(FindSettingsObject(*belowNull), belowNull);
}

TEST_F(ObjectDrawingTest, ColourByCameraDistanceDependsOnlyOnWhereTheCameraIsFromTheCloud) {
  const std::vector<CloudPoint> points = {
      {Vector(-10, 0, 0)}, {Vector(10, 0, 0)}, {Vector(0, 10, 40)}, {Vector(0, -10, -40)}};
  BaseObject* op = AddCloud({{0, points}});
  Data(op).SetFloat(objparam::kPointSize, 3.0);
  Data(op).SetInt32(objparam::kColorMode, 8);
  Data(op).SetFloat(objparam::kClipRadiusFactor, 3.0);
  Data(op).SetFloat(objparam::kHeightClipLow, -1.0);
  ASSERT_TRUE(Draw());
  const std::vector<std::uint8_t> atOrigin = hostview::ReadImage(view_);
  // Object and camera both move by the same offset: the picture must not change.
  const Vector offset(500, -200, 300);
  op->SetMg(MatrixMove(offset));
  hostview::LookAt(view_, Vector(0, 0, -100) + offset, offset);
  ASSERT_TRUE(Draw());
  EXPECT_EQ(hostview::ReadImage(view_), atOrigin);
  // A camera nearer to the cloud changes the colours.
  hostview::LookAt(view_, Vector(0, 0, -60) + offset, offset);
  ASSERT_TRUE(Draw());
  EXPECT_NE(hostview::ReadImage(view_), atOrigin);
}

}  // namespace
