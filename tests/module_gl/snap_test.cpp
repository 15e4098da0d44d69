// The host's snapping with the real modules' snap mode over a real point file drawn into the view.
#include <gtest/gtest.h>

#include <string>

#include "c4d.h"
#include "framed_view.h"
#include "host/hostctl.h"
#include "host/hostsnap.h"
#include "host/hostview.h"
#include "module_fixture.h"
#include "test_paths.h"

namespace {

constexpr Int32 kPointCloudObject = 1039909;
constexpr Int32 kSnapModeId = 1039917;
constexpr Int32 kWidth = 200;
constexpr Int32 kHeight = 150;

class SnapTest : public testmodule::ModuleTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_NE(LoadModule(GetParam(), testmodule::ApiVersionOf(GetParam())), nullptr);
    // Aerial scan of a park (110000 points).
    cloud_ = OpenExternalFile("pdal/laz/autzen_trim.laz", &document_);
    ASSERT_NE(cloud_, nullptr);
    ASSERT_EQ(cloud_->GetType(), kPointCloudObject);
    cloud_->GetDataInstance()->SetFloat(1006, 3.0);
    view_ = testview::FramedActiveView(document_, kWidth, kHeight);
  }

  hostsnap::SnapOutcome SnapAt(hostsnap::SnapSession& session, Float x, Float y) {
    return session.Snap(document_, view_, hostsnap::QueryPointAt(view_, x, y));
  }

  // Where the drawn cloud covers the pixel (the view's background elsewhere).
  Bool CloudCovers(Int32 x, Int32 y) const {
    const hostview::Pixel background = hostview::ReadPixel(view_, 0, 0);
    const hostview::Pixel pixel = hostview::ReadPixel(view_, x, y);
    return pixel.r != background.r || pixel.g != background.g || pixel.b != background.b;
  }

  BaseDocument* document_ = nullptr;
  BaseObject* cloud_ = nullptr;
  BaseDraw* view_ = nullptr;
};

TEST_P(SnapTest, SnapsOntoTheDrawnPointUnderTheCursorWithIdentityAxes) {
  // A turned object: the snapped matrix keeps the identity axes all the same.
  Matrix turned = cloud_->GetMl();
  turned.v1 = Vector(0.0, 0.0, -1.0);
  turned.v3 = Vector(1.0, 0.0, 0.0);
  cloud_->SetMl(turned);
  ASSERT_TRUE(hostview::DrawView(view_, document_));
  ASSERT_TRUE(CloudCovers(kWidth / 2, kHeight / 2));
  hostsnap::SnapSession session;
  ASSERT_EQ(session.GetModeCount(), 1);
  const hostsnap::SnapOutcome outcome = SnapAt(session, kWidth / 2, kHeight / 2);
  ASSERT_TRUE(outcome.snapped);
  EXPECT_EQ(outcome.result.snapmode, kSnapModeId);
  EXPECT_EQ(outcome.result.target, cloud_);
  EXPECT_EQ(outcome.result.mat.v1, Vector(1, 0, 0));
  EXPECT_EQ(outcome.result.mat.v2, Vector(0, 1, 0));
  EXPECT_EQ(outcome.result.mat.v3, Vector(0, 0, 1));
  // On the eye ray through the pixel, at the depth of the surface drawn there: within the cloud.
  const Vector screen = view_->WS(outcome.result.mat.off);
  EXPECT_NEAR(screen.x, kWidth / 2, 1e-6);
  EXPECT_NEAR(screen.y, kHeight / 2, 1e-6);
  const Vector local = ~cloud_->GetMg() * outcome.result.mat.off;
  const Vector centre = cloud_->GetMp();
  const Vector rad = cloud_->GetRad();
  for (int axis = 0; axis < 3; ++axis)
    EXPECT_LE(std::abs(local[axis] - centre[axis]), rad[axis] * 1.01 + 1e-3) << "axis " << axis;
}

TEST_P(SnapTest, EmptySpaceAndAViewWithoutExtentSnapNothing) {
  ASSERT_FALSE(CloudCovers(0, 0));
  hostsnap::SnapSession session;
  EXPECT_FALSE(SnapAt(session, 0, 0).snapped);
  // Objects of other types are no candidates either: only a null object under the cursor.
  cloud_->SetEditorMode(MODE_OFF);
  ASSERT_TRUE(hostview::DrawView(view_, document_));
  EXPECT_FALSE(SnapAt(session, kWidth / 2, kHeight / 2).snapped);
  cloud_->SetEditorMode(MODE_UNDEF);
  // A frame of no width or no height: no screen to unproject from.
  for (const auto& [right, bottom] : {std::pair{10, 100}, std::pair{100, 10}}) {
    hostctl::SetViewFrame(view_, 10, 10, right, bottom);
    EXPECT_FALSE(SnapAt(session, 10, 10).snapped) << right << " " << bottom;
  }
}

TEST_P(SnapTest, TheNearerOfTwoCloudsWins) {
  // The same file merged again: a second cloud, a third of the way toward the eye.
  String error;
  ASSERT_TRUE(MergeFile(document_,
                        Filename(String(testpaths::ExternalFile("pdal/laz/autzen_trim.laz").string())),
                        SCENEFILTER::OBJECTS, &error))
      << error.GetStdString();
  BaseObject* nearer = nullptr;
  for (BaseObject* op = document_->GetFirstObject(); op; op = op->GetNext())
    if (op != cloud_ && op->GetType() == kPointCloudObject) nearer = op;
  ASSERT_NE(nearer, nullptr);
  nearer->GetDataInstance()->SetFloat(1006, 3.0);
  const Vector eye = view_->GetMg().off;
  const Vector centre = cloud_->GetMg() * cloud_->GetMp();
  nearer->SetMl(MatrixMove((eye - centre) / 3.0) * cloud_->GetMl());
  // The copy builds its vertices at its first draw and shows from the next one.
  ASSERT_TRUE(hostview::DrawView(view_, document_));
  ASSERT_TRUE(hostview::DrawView(view_, document_));
  hostsnap::SnapSession session;
  for (Int32 i = 0; i < 2; ++i) {
    // Either order of the two objects in the document.
    const hostsnap::SnapOutcome outcome = SnapAt(session, kWidth / 2, kHeight / 2);
    ASSERT_TRUE(outcome.snapped);
    EXPECT_EQ(outcome.result.target, nearer);
    const Vector local = ~nearer->GetMg() * outcome.result.mat.off;
    EXPECT_NEAR(local.y, nearer->GetMp().y, nearer->GetRad().y * 1.01 + 1e-3);
    nearer->Remove();
    document_->InsertObject(nearer, nullptr, nullptr);
    ASSERT_TRUE(hostview::DrawView(view_, document_));
  }
}

TEST_P(SnapTest, TheIndicatorCirclesTheCursorAndMarksTheLastSnap) {
  hostsnap::SnapSession session;
  const hostsnap::SnapOutcome hit = SnapAt(session, kWidth / 2, kHeight / 2);
  ASSERT_TRUE(hit.snapped);
  EXPECT_FALSE(SnapAt(session, 3, 4).snapped);
  ASSERT_TRUE(session.Draw(document_, view_));
  const std::vector<hostview::DrawnPrimitive>& all = hostview::DrawnPrimitives(view_);
  ASSERT_GE(all.size(), 4u);
  // The indicator comes after what the scene drew.
  const std::vector<hostview::DrawnPrimitive> drawn(all.end() - 4, all.end());
  EXPECT_EQ(drawn[0].kind, hostview::DrawnPrimitive::Kind::Circle);
  EXPECT_EQ(drawn[0].colour, Vector(1, 1, 1));
  EXPECT_NEAR(drawn[0].points[0].x, 3.0, 1e-9);
  EXPECT_NEAR(drawn[0].points[0].y, 4.0, 1e-9);
  EXPECT_NEAR(drawn[0].radius, 15.0, 1e-9);
  // The lines start at the last successful snap, drawn in the world.
  const Vector start = view_->WS(hit.result.mat.off);
  for (size_t i = 1; i < drawn.size(); ++i) {
    EXPECT_EQ(drawn[i].kind, hostview::DrawnPrimitive::Kind::Line);
    EXPECT_NEAR(drawn[i].points[0].x, start.x, 1e-6);
    EXPECT_NEAR(drawn[i].points[0].y, start.y, 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(BothModules, SnapTest, ::testing::Values("sparvo", "sparvo2"));

}  // namespace
