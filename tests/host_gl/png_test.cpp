// The view's image written as a PNG.
#include <cstdio>
#include <fstream>

#include "gl_fixture.h"
#include "png_read.h"
#include "test_paths.h"

namespace {

using glfixture::DrawProbe;
using PngTest = glfixture::GlViewTest;

using testpng::DecodedPng;
using testpng::ReadPng;

// Shrinks the view to 40 by 30 so the PNG's size can be checked against the size the view was
// given.
TEST_F(PngTest, ThePngHoldsTheViewsImage) {
  hostview::SetViewSize(view_, 40, 30);
  DrawProbe::drawer = [](BaseObject*, BaseDraw* view, BaseDrawHelp*) {
    view->SetPen(Vector(1, 0, 0));
    view->DrawCircle2D(10, 10, 5);
  };
  ASSERT_TRUE(hostview::DrawView(view_, document_));
  const testpaths::ScratchDir scratch;
  const std::string path = (scratch / "view.png").string();
  std::string error;
  ASSERT_TRUE(hostview::WritePng(view_, path, &error)) << error;
  const DecodedPng png = ReadPng(path);
  ASSERT_EQ(png.width, 40u);
  ASSERT_EQ(png.height, 30u);
  const std::vector<std::uint8_t> image = hostview::ReadImage(view_);
  // The PNG holds three bytes a pixel and the view's image four, so pixel i starts at i * 3 in one
  // and i * 4 in the other; the fourth byte is not compared.
  for (size_t i = 0; i < 40 * 30; ++i) {
    ASSERT_EQ(png.rgb[i * 3], image[i * 4]) << i;
    ASSERT_EQ(png.rgb[i * 3 + 1], image[i * 4 + 1]) << i;
    ASSERT_EQ(png.rgb[i * 3 + 2], image[i * 4 + 2]) << i;
  }
  // The red circle is there.
  size_t red = 0;
  // A pixel counts as red when its red byte is 255 and its green byte 0.
  for (size_t i = 0; i < 40 * 30; ++i)
    red += png.rgb[i * 3] == 255 && png.rgb[i * 3 + 1] == 0 ? 1 : 0;
  EXPECT_GT(red, 20u);
}

TEST_F(PngTest, WithoutAnImageOrAWritablePathNothingIsWritten) {
  const testpaths::ScratchDir scratch;
  std::string error;
  // Nothing has been drawn yet, so the view has no image and the write fails with that message.
  EXPECT_FALSE(hostview::WritePng(view_, (scratch / "none.png").string(), &error));
  EXPECT_EQ(error, "the view has no image");
  ASSERT_TRUE(hostview::DrawView(view_, document_));
  // The directory missing is never created, so the write fails and no file is left behind.
  EXPECT_FALSE(hostview::WritePng(view_, (scratch / "missing" / "view.png").string(), &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos);
  EXPECT_FALSE(std::ifstream(scratch / "missing" / "view.png").good());
}

}  // namespace
