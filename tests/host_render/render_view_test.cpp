// A render set up from a view shows the scene where the view draws it.
#include <algorithm>
#include <cmath>

#include "render_fixture.h"

namespace rendertest {
namespace {

TEST_F(RenderFixture, ARenderThroughTheViewPutsGeometryWhereTheViewProjectsIt) {
  const Vector centre(30, 10, -20);
  AddPrimitive(hostgeometry::Primitive::Cube, centre, 60, Vector(0.2, 0.7, 0.3));
  BaseDraw* view = doc_->GetActiveBaseDraw();
  ASSERT_NE(view, nullptr);
  for (const auto& [width, height] : {std::pair{80, 60}, std::pair{41, 97}}) {
    SCOPED_TRACE(width);
    hostview::SetViewSize(view, width, height);
    hostview::FrameDocument(view, doc_);
    setup_ = hostrender::SetupFromView(view, kPictureViewerRenderFlags);
    ASSERT_EQ(setup_.width, width);
    ASSERT_EQ(setup_.height, height);
    hostrender::RenderImage image;
    ASSERT_EQ(Render(&image), RENDERRESULT::OK);
    // The view names pixel centres: a corner it projects to (x, y) lies in pixel (round x, round y).
    Float left = kMaxFloat, right = -kMaxFloat, top = kMaxFloat, bottom = -kMaxFloat;
    for (int corner = 0; corner < 8; ++corner) {
      const Vector p =
          view->WS(centre + Vector(corner & 1 ? 30 : -30, corner & 2 ? 30 : -30, corner & 4 ? 30 : -30));
      left = std::min(left, p.x), right = std::max(right, p.x);
      top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    Int32 x0 = width, x1 = -1, y0 = height, y1 = -1;
    for (Int32 y = 0; y < height; ++y) {
      for (Int32 x = 0; x < width; ++x) {
        if (Near(image.Pixel(x, y), hostview::kBackground)) continue;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    }
    EXPECT_NEAR(x0, std::round(left), 1.0);
    EXPECT_NEAR(x1, std::round(right), 1.0);
    EXPECT_NEAR(y0, std::round(top), 1.0);
    EXPECT_NEAR(y1, std::round(bottom), 1.0);
    // The framing keeps the whole cube inside the picture.
    EXPECT_GT(x0, 0);
    EXPECT_LT(x1, width - 1);
    const Vector middle = view->WS(centre);
    EXPECT_FALSE(Near(
        image.Pixel(static_cast<Int32>(std::lround(middle.x)), static_cast<Int32>(std::lround(middle.y))),
        hostview::kBackground));
  }
}

}  // namespace
}  // namespace rendertest
