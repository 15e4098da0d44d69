// The view draws what the host draws itself of the generated geometry: the spline's lines and the
// emitter's particles.
#include <gtest/gtest.h>

#include <string>

#include "c4d.h"
#include "host/hostctl.h"
#include "host/hostview.h"
#include "module_fixture.h"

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

INSTANTIATE_TEST_SUITE_P(BothModules, GeneratedDrawingTest, ::testing::Values("sparvo", "sparvo2"));

}  // namespace
