// The scanner's preview in the object's drawing: the rays as handles and the density text, refreshed
// at every draw.
#include <cmath>
#include <limits>
#include <numbers>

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

}  // namespace
