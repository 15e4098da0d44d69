// The view draws what the host draws itself of the generated geometry: the spline's lines and the
// emitter's particles.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "host/hostview.h"
#include "host_app_run.h"
#include "module_fixture.h"
#include "png_read.h"
#include "test_paths.h"

namespace {

class GeneratedDrawingTest : public testmodule::ModuleTest,
                             public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_NE(LoadModule(GetParam(), testmodule::ApiVersionOf(GetParam())), nullptr);
    // A coloured aerial scan of 1065 points.
    cloud_ = OpenExternalFile("pdal/las/1.2-with-color.las", &document_);
    ASSERT_NE(cloud_, nullptr);
    view_ = document_->GetActiveBaseDraw();
    hostview::SetViewSize(view_, 160, 120);
  }

  Int32 Count(hostview::DrawnPrimitive::Kind kind) {
    EXPECT_TRUE(hostview::DrawView(view_, document_));
    Int32 count = 0;
    for (const hostview::DrawnPrimitive& p : hostview::DrawnPrimitives(view_))
      count += p.kind == kind ? 1 : 0;
    return count;
  }

  void SetMode(Int32 mode) {
    ASSERT_TRUE(hostctl::SetParameterLikeUser(cloud_, DescID(1007), GeData(mode)));
    hostctl::PumpCoreMessages();
  }

  BaseDocument* document_ = nullptr;
  BaseObject* cloud_ = nullptr;
  BaseDraw* view_ = nullptr;
};

TEST_P(GeneratedDrawingTest, SplinesShowTheirLinesAndEmittersTheirParticles) {
  const Int32 handlesBefore = Count(hostview::DrawnPrimitive::Kind::Handle);
  SetMode(6);
  const auto* spline = dynamic_cast<const SplineObject*>(cloud_->GetCache());
  ASSERT_NE(spline, nullptr);
  const Int32 lines = Count(hostview::DrawnPrimitive::Kind::Line);
  EXPECT_GE(lines, spline->GetPointCount() - spline->GetSegmentCount());
  SetMode(5);
  EXPECT_EQ(Count(hostview::DrawnPrimitive::Kind::Handle) - handlesBefore, 1065);
}

// The host application's draw frames every object by its box: the spline of mode 6 fills its cloud's
// box, so the default framing shows it (the cloud's points are not drawn in mode 6). No jump cuts the
// spline: it is one run of lines.
TEST_P(GeneratedDrawingTest, TheDefaultFramingShowsTheSpline) {
  const testpaths::ScratchDir scratch;
  const std::string png = (scratch / "spline.png").string();
  std::string output;
  ASSERT_EQ(testapp::RunHostApp("--module " + GetParam() + " --size 160x120 open " +
                                    testpaths::ExternalFile("pdal/las/1.2-with-color.las").string() +
                                    " set 1010=1e9 set 1007=6 draw " + png,
                                &output),
            0)
      << output;
  const testpng::DecodedPng drawn = testpng::ReadPng(png);
  const std::vector<int> background = drawn.Pixel(0, 0);
  int lit = 0;
  for (std::uint32_t y = 0; y < drawn.height; ++y)
    for (std::uint32_t x = 0; x < drawn.width; ++x)
      lit += drawn.Pixel(x, y) != background;
  EXPECT_GT(lit, 160 * 120 / 20);
}

// The lines of the spline and the particles of both particle outputs, drawn in one GL call for each
// run of one pen, show the pixels of one call a line or handle; so does the cloud with its clip frame.
TEST_P(GeneratedDrawingTest, BatchedLinesAndHandlesDrawThePixelsOfOneCallEach) {
  hostview::SetViewSize(view_, 321, 241);
  // A gap wider than the scan: the spline runs through every point.
  ASSERT_TRUE(hostctl::SetParameterLikeUser(cloud_, DescID(1010), GeData(1.0e6)));
  for (const Int32 mode : {0, 6, 5, 4}) {
    SetMode(mode);
    hostview::DrawEachCallAlone(true);
    ASSERT_TRUE(hostview::DrawView(view_, document_));
    const std::vector<std::uint8_t> reference = hostview::ReadImage(view_);
    const size_t primitives = hostview::DrawnPrimitives(view_).size();
    hostview::DrawEachCallAlone(false);
    ASSERT_TRUE(hostview::DrawView(view_, document_));
    EXPECT_EQ(hostview::DrawnPrimitives(view_).size(), primitives) << mode;
    EXPECT_TRUE(hostview::ReadImage(view_) == reference) << mode;
    if (mode == 5 || mode == 6) {
      EXPECT_GT(primitives, 1000u) << mode;
      // The lines or particles go to GL in a few calls.
      const Int64 before = hostview::PrimitiveDrawCount();
      ASSERT_TRUE(hostview::DrawView(view_, document_));
      EXPECT_LE(hostview::PrimitiveDrawCount() - before, 16) << mode;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothModules, GeneratedDrawingTest, ::testing::Values("sparvo", "sparvo2"));

}  // namespace
