// The scanner's preview in the object's drawing: the rays as handles and the density text, refreshed
// at every draw.
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <tuple>
#include <vector>

#include "scanner/scan_pattern.h"
#include "scanner/scan_preview.h"
#include "scanner/scanner_setup.h"
#include "viewport_fixture.h"

namespace {

using viewportfixture::ViewportTest;

class ScanPreviewTest : public ViewportTest {
 protected:
  void SetUp() override {
    ViewportTest::SetUp();
    cloud_ = AddCloud({{0, {{Vector(0, 0, 0)}}}});
    Data(cloud_).SetInt32(1024, 1061);
  }

  struct Handles {
    Int32 edges = 0, inner = 0;
    const hostview::DrawnPrimitive* firstEdge = nullptr;
    const hostview::DrawnPrimitive* firstInner = nullptr;
  };
  Handles Drawn() const {
    Handles handles;
    for (const hostview::DrawnPrimitive& p : hostview::DrawnPrimitives(view_)) {
      if (p.kind != hostview::DrawnPrimitive::Kind::Handle) continue;
      const Bool edge = p.radius == 5.0;
      (edge ? handles.edges : handles.inner)++;
      if (edge && !handles.firstEdge) handles.firstEdge = &p;
      if (!edge && !handles.firstInner) handles.firstInner = &p;
    }
    return handles;
  }
  String InfoText() { return Data(cloud_).GetString(1039); }

  BaseObject* cloud_ = nullptr;
};

// A full sphere at resolution 1: the whole border of 360 x 180 rays, inside it every 8th column and
// row, every 16th while the view moves.
TEST_F(ScanPreviewTest, FullSphereDrawsItsBorderAndEveryStepthRayInside) {
  const struct {
    DRAWFLAGS flags;
    Int32 inner;
  } cases[] = {{DRAWFLAGS::NONE, 44 * 22}, {DRAWFLAGS::INMOVE, 22 * 11}};
  for (const auto& c : cases) {
    ASSERT_TRUE(Draw(c.flags));
    const Handles handles = Drawn();
    EXPECT_EQ(handles.edges, 2 * 180 + 2 * 358);
    EXPECT_EQ(handles.inner, c.inner);
    ASSERT_NE(handles.firstEdge, nullptr);
    EXPECT_EQ(handles.firstEdge->colour, GetViewColor(23));
    EXPECT_EQ(handles.firstEdge->transparency, -100);
    ASSERT_NE(handles.firstInner, nullptr);
    EXPECT_EQ(handles.firstInner->colour, GetViewColor(43));
    EXPECT_EQ(handles.firstInner->transparency, -200);
  }
}

// The preview of inward rays shows each at the size along its direction: on the far side of the
// sphere from where the ray starts.
TEST_F(ScanPreviewTest, InwardRaysShowOppositeTheirOrigins) {
  Data(cloud_).SetInt32(1024, 1062);
  Data(cloud_).SetFloat(1025, 0.2);
  Data(cloud_).SetFloat(1026, 0.9);
  Data(cloud_).SetFloat(1027, 0.1);
  Data(cloud_).SetFloat(1028, 0.5);
  Data(cloud_).SetFloat(1033, 30.0);
  cloud_->SetMg(MatrixMove(Vector(2, 3, 4)));
  ASSERT_TRUE(Draw());
  const Handles handles = Drawn();
  ASSERT_NE(handles.firstEdge, nullptr);
  const Vector s(std::sin(0.2) * std::cos(0.1), std::sin(0.1), std::cos(0.2) * std::cos(0.1));
  const Vector expected = view_->WS(Vector(2, 3, 4) - s * 30.0);
  EXPECT_NEAR(handles.firstEdge->points[0].x, expected.x, 1e-6);
  EXPECT_NEAR(handles.firstEdge->points[0].y, expected.y, 1e-6);
}

// Every draw writes the text from the settings as they are, whatever changed them; no preview still
// writes it, recording leaves it alone.
TEST_F(ScanPreviewTest, EveryDrawRefreshesTheDensityText) {
  Data(cloud_).SetFloat(1026, 1.0);  // set without a parameter-change message
  ASSERT_TRUE(Draw());
  EXPECT_EQ(InfoText(), String("58 x 180 = 0.010 Mpts @ 0.175 [PtD cm/10m]"));
  Data(cloud_).SetInt32(1037, 6);
  Data(cloud_).SetFloat(1038, 2.0);
  ASSERT_TRUE(Draw());
  EXPECT_EQ(Drawn().edges + Drawn().inner, 0);
  EXPECT_EQ(InfoText(), String("115 x 360 = 0.041 Mpts @ 0.087 [PtD cm/10m]"));
  Data(cloud_).SetFloat(1038, 0.5);
  ASSERT_TRUE(Draw());
  EXPECT_EQ(InfoText(), String("No scan: the resolution is below 1 step per degree"));
  Data(cloud_).SetInt32(1024, 1060);
  Data(cloud_).SetString(1039, String("kept"));
  Data(cloud_).SetInt32(1037, 3);
  ASSERT_TRUE(Draw());
  EXPECT_EQ(Drawn().edges + Drawn().inner, 0);
  EXPECT_EQ(InfoText(), String("kept"));
}

// A negative step other than "no preview" spaces the drawn rays by its size, as the positive one does.
TEST_F(ScanPreviewTest, ANegativeStepSpacesTheRaysByItsSize) {
  Data(cloud_).SetInt32(1024, 1061);
  Data(cloud_).SetInt32(1037, 7);
  ASSERT_TRUE(Draw());
  const Handles positive = Drawn();
  ASSERT_GT(positive.inner, 0);
  Data(cloud_).SetInt32(1037, -7);
  ASSERT_TRUE(Draw());
  EXPECT_EQ(Drawn().inner, positive.inner);
  EXPECT_EQ(Drawn().edges, positive.edges);
}

// The dense square draws at half the density of the other modes; a step beyond any grid draws the
// border alone instead of dividing by nothing.
TEST_F(ScanPreviewTest, PreviewStepsForTheDenseSquareAndHugeDensities) {
  ScannerSetup setup;
  setup.mode = 1065;
  for (const auto& [step, moving, spacing] :
       {std::tuple{8, false, 16}, {8, true, 32}, {-3, false, 6}, {-7, true, 28}}) {
    setup.previewStep = step;
    EXPECT_EQ(ScanPreviewSpacing(setup, moving), spacing) << step;
  }
  setup.previewStep = std::numeric_limits<Int32>::max();
  EXPECT_EQ(ScanPreviewSpacing(setup, true), std::numeric_limits<Int32>::max());
  Data(cloud_).SetInt32(1024, 1065);
  Data(cloud_).SetFloat(1033, 20.0);
  Data(cloud_).SetInt32(1037, 1 << 30);
  ASSERT_TRUE(Draw(DRAWFLAGS::INMOVE));
  const Handles handles = Drawn();
  EXPECT_EQ(handles.edges, 4 * 115 - 4);
  EXPECT_EQ(handles.inner, 0);
}

// Drawn in one GL call for each run of handles of one pen and size, the preview's pixels are the
// pixels of one call a handle, in every mode, with and without jitter, still and moving; a redraw
// from the kept handles draws them again.
TEST_F(ScanPreviewTest, BatchedPreviewDrawsThePixelsOfOneCallAHandle) {
  hostview::SetViewSize(view_, 161, 121);
  hostview::LookAt(view_, Vector(30, 40, -90), Vector(0, 0, 0));
  const struct {
    Int32 mode;
    Float jitter;
    Int32 density;
    Float resolution;
  } cases[] = {{1061, 0.0, 1, 1.0}, {1061, 0.5, 1, 1.0}, {1062, 0.5, 3, 2.0}, {1063, 0.0, 0, 1.0},
               {1063, 0.5, 2, 1.0}, {1064, 0.5, 1, 1.0}, {1065, 0.0, 0, 1.0}, {1065, 0.5, 4, 3.0}};
  for (const auto& c : cases) {
    Data(cloud_).SetInt32(1024, c.mode);
    Data(cloud_).SetFloat(1041, c.jitter);
    Data(cloud_).SetInt32(1037, c.density);
    Data(cloud_).SetFloat(1038, c.resolution);
    Data(cloud_).SetFloat(1033, 30.0);
    for (const DRAWFLAGS flags : {DRAWFLAGS::NONE, DRAWFLAGS::INMOVE}) {
      hostview::DrawEachCallAlone(true);
      ASSERT_TRUE(Draw(flags));
      const std::vector<std::uint8_t> reference = hostview::ReadImage(view_);
      const size_t referenceHandles = hostview::DrawnPrimitives(view_).size();
      hostview::DrawEachCallAlone(false);
      ASSERT_TRUE(Draw(flags));
      EXPECT_GT(referenceHandles, 100u);
      EXPECT_EQ(hostview::DrawnPrimitives(view_).size(), referenceHandles);
      EXPECT_TRUE(hostview::ReadImage(view_) == reference) << c.mode << " " << c.jitter;
    }
  }
}

// The handles of one pen and size go to GL together: a full sphere's preview takes a few calls a
// drawn column (its edge rays, the run of inner rays between them), not one a handle.
TEST_F(ScanPreviewTest, PreviewDrawsItsHandlesInFewCalls) {
  ASSERT_TRUE(Draw());
  const Int64 before = hostview::PrimitiveDrawCount();
  ASSERT_TRUE(Draw());
  const Int64 calls = hostview::PrimitiveDrawCount() - before;
  const Handles handles = Drawn();
  EXPECT_EQ(handles.edges + handles.inner, 2 * 180 + 2 * 358 + 44 * 22);
  EXPECT_LE(calls, 3 * 44 + 16);  // and the few lines and circles of the clip frame
}

// With jitter the kept handles are the ones computed from every ray of the grid in its order, as the
// scan draws its jitter: the rays the preview leaves out still take their draws, up to the largest
// grid whose rays are walked (resolution 8: 2880 x 1440 rays).
TEST_F(ScanPreviewTest, JitteredPreviewShowsTheRaysOfTheWholeGrid) {
  Data(cloud_).SetFloat(1041, 0.5);
  Data(cloud_).SetFloat(1033, 30.0);
  const struct {
    Int32 mode;
    Float resolution;
  } cases[] = {{1061, 1.0}, {1063, 1.0}, {1065, 1.0}, {1061, 8.0}};
  for (const auto& [mode, resolution] : cases) {
    Data(cloud_).SetInt32(1024, mode);
    Data(cloud_).SetFloat(1038, resolution);
    ScannerSetup setup;
    InitScannerSetup(setup);
    ASSERT_TRUE(ReadScannerSettings(setup, cloud_->GetDataInstance(), cloud_->GetMg()));
    ASSERT_LE(CountScanRays(setup), kMaxPreviewRaysWalked);
    const Int32 g = ScanPreviewSpacing(setup, false);
    std::vector<Vector> expected;
    for (Int32 c = 0; c < setup.columns; ++c) {
      for (Int32 r = 0; r < setup.rows; ++r) {
        const Float u = static_cast<Float>(c) / setup.columns;
        const Float w = static_cast<Float>(r) / setup.rows;
        Vector o, d;
        MakeScanRay(setup, setup.hMin + (setup.hMax - setup.hMin) * u,
                    setup.vMin + (setup.vMax - setup.vMin) * w, u, w, o, d);
        const Bool edge = c == 0 || c == setup.columns - 1 || r == 0 || r == setup.rows - 1;
        if (!edge && (c % g != 0 || r % g != 0)) continue;
        const Vector p = mode == 1061 ? setup.size * d : (mode == 1063 ? o + setup.size * d : o);
        expected.push_back(view_->WS(setup.placement * p));
      }
    }
    for (int draw = 0; draw < 2; ++draw) {  // computed, then kept
      ASSERT_TRUE(Draw());
      std::vector<Vector> drawn;
      for (const hostview::DrawnPrimitive& p : hostview::DrawnPrimitives(view_))
        if (p.kind == hostview::DrawnPrimitive::Kind::Handle) drawn.push_back(p.points[0]);
      EXPECT_TRUE(drawn == expected) << mode << " at " << resolution << ", draw " << draw;
    }
  }
}

// The kept handles follow every change of the settings and the object's placement, and a change
// undone shows the handles of before.
TEST_F(ScanPreviewTest, KeptHandlesFollowTheSettings) {
  const auto handlePositions = [this] {
    EXPECT_TRUE(Draw());
    std::vector<Vector> positions;
    for (const hostview::DrawnPrimitive& p : hostview::DrawnPrimitives(view_))
      if (p.kind == hostview::DrawnPrimitive::Kind::Handle) positions.push_back(p.points[0]);
    return positions;
  };
  Data(cloud_).SetFloat(1041, 0.25);
  const std::vector<Vector> before = handlePositions();
  EXPECT_EQ(handlePositions(), before);
  for (const auto& [id, value] : {std::pair{1041, 0.5}, {1026, 0.5}, {1028, 0.3}, {1033, 20.0}}) {
    const Float old = Data(cloud_).GetFloat(id);
    Data(cloud_).SetFloat(id, value);
    EXPECT_NE(handlePositions(), before) << id;
    Data(cloud_).SetFloat(id, old);
    EXPECT_EQ(handlePositions(), before) << id;
  }
  cloud_->SetMg(MatrixMove(Vector(1, 2, 3)));
  EXPECT_NE(handlePositions(), before);
}

// Past the cap the inner rays widen their spacing, the border stays whole: a dense preview draws at
// most the fixed number of inner handles (while the view moves, a quarter of them), with and without
// jitter.
TEST_F(ScanPreviewTest, DensePreviewKeepsWithinTheCap) {
  Data(cloud_).SetInt32(1037, 0);
  Data(cloud_).SetFloat(1038, 10.0);
  for (const Float jitter : {0.0, 0.5}) {
    Data(cloud_).SetFloat(1041, jitter);
    for (const DRAWFLAGS flags : {DRAWFLAGS::NONE, DRAWFLAGS::INMOVE}) {
      ASSERT_TRUE(Draw(flags));
      const Handles handles = Drawn();
      EXPECT_EQ(handles.edges, 2 * 1800 + 2 * 3598);
      const Int64 most = flags == DRAWFLAGS::NONE ? kMaxPreviewInnerRays : kMaxPreviewInnerRays / 4;
      EXPECT_LE(handles.inner, most);
      EXPECT_GT(handles.inner, most / 2);
    }
  }
  // Past the grid whose rays the jitter walks, the drawn rays still jitter.
  std::vector<Vector> jittered[2];
  for (const Float jitter : {0.0, 0.5}) {
    Data(cloud_).SetFloat(1041, jitter);
    ASSERT_TRUE(Draw());
    for (const hostview::DrawnPrimitive& p : hostview::DrawnPrimitives(view_))
      jittered[jitter != 0.0].push_back(p.points[0]);
  }
  EXPECT_EQ(jittered[0].size(), jittered[1].size());
  EXPECT_NE(jittered[0], jittered[1]);
  ScannerSetup setup;
  setup.columns = 360;
  setup.rows = 180;
  EXPECT_EQ(CapPreviewSpacing(setup, 1), 1);  // 64,800 rays: within the cap
  setup.columns = 3600;
  setup.rows = 1800;
  EXPECT_EQ(CapPreviewSpacing(setup, 1), 10);  // 360 x 180 = 64,800; at 9, 400 x 200 = 80,000
  EXPECT_EQ(CapPreviewSpacing(setup, 16), 16);
}

// Skipping a ray moves the jitter generators on exactly as making it does, in every mode.
TEST(ScanRaySkip, SkippingARayDrawsWhatMakingItDraws) {
  for (Int32 mode = 1060; mode <= 1065; ++mode) {
    ScannerSetup made, skipped;
    InitScannerSetup(made);
    made.mode = mode;
    made.jitter = 0.5;
    skipped = made;
    Vector o, d;
    MakeScanRay(made, 0.1, 0.2, 0.3, 0.4, o, d);
    SkipScanRay(skipped);
    EXPECT_EQ(made.jitterRandomH.Get01(), skipped.jitterRandomH.Get01()) << mode;
    EXPECT_EQ(made.jitterRandomV.Get01(), skipped.jitterRandomV.Get01()) << mode;
  }
}

}  // namespace
