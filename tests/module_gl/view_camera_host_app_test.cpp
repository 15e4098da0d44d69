// The camera a user gives the host application: every draw and render of a run, the first one too,
// looks through it, and renders to the picture viewer measure from it as editor renders do.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "host_app_run.h"
#include "png_read.h"
#include "test_paths.h"

namespace {

class ViewCameraHostAppTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (scratch_ / name).string(); }

  // A text cloud of 800 points on a sphere of diameter 1000 around the origin.
  std::string WriteSphereCloud() const {
    const std::string path = Path("sphere.xyz");
    std::ofstream out(path);
    constexpr double kPi = 3.14159265358979323846;
    for (int i = 0; i < 40; ++i)
      for (int j = 0; j < 20; ++j) {
        const double around = i / 40.0 * 2.0 * kPi;
        const double down = (j + 0.5) / 20.0 * kPi;
        out << 500.0 * std::sin(down) * std::cos(around) << ' ' << 500.0 * std::sin(down) * std::sin(around)
            << ' ' << 500.0 * std::cos(down) << '\n';
      }
    return path;
  }

  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  testpaths::ScratchDir scratch_;
};

// A cloud's first draw after it was loaded moves the view's camera to frame it; the camera given on
// the command line is the one every picture of the run looks through. The pictures are as high as the
// screen's work area, so that the picture viewer's splats have the editor's size.
TEST_F(ViewCameraHostAppTest, TheFirstDrawAndRenderOfARunLookThroughTheGivenCameraAsLaterOnesDo) {
  const std::string cloud = WriteSphereCloud();
  for (const std::string action : {"draw", "render"}) {
    SCOPED_TRACE(action);
    std::string output;
    ASSERT_EQ(testapp::RunHostApp("--size 260x1040 --camera 0,0,-3000,0,0,0 open " + cloud + " " + action +
                                      " " + Path("first.png") + " " + action + " " + Path("second.png"),
                                  &output),
              0)
        << output;
    const std::string first = Bytes(Path("first.png"));
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == Bytes(Path("second.png")));
    // The cloud shows, in the middle of the picture.
    const testpng::DecodedPng png = testpng::ReadPng(Path("first.png"));
    int lit = 0;
    for (std::uint32_t y = 0; y < png.height; ++y)
      for (std::uint32_t x = 0; x < png.width; ++x)
        lit += png.Pixel(x, y) != png.Pixel(0, 0);
    EXPECT_GT(lit, 10);
  }
}

// Colour mode 8 colours the points by their distance from the camera. A render to the picture viewer
// works on a copy of the document, which looks through the same camera as the document's view.
TEST_F(ViewCameraHostAppTest, PictureViewerAndEditorRendersColourByTheDistanceFromTheSameCamera) {
  const std::string cloud = WriteSphereCloud();
  const std::string scene =
      "--size 260x1040 --camera 300,200,-3000,0,0,0 open " + cloud + " set 1201=8 render ";
  std::string output;
  ASSERT_EQ(testapp::RunHostApp(scene + Path("viewer.png"), &output), 0) << output;
  ASSERT_EQ(testapp::RunHostApp("--editor " + scene + Path("editor.png"), &output), 0) << output;
  const testpng::DecodedPng viewer = testpng::ReadPng(Path("viewer.png"));
  const testpng::DecodedPng editor = testpng::ReadPng(Path("editor.png"));
  ASSERT_EQ(viewer.width, 260u);
  ASSERT_EQ(editor.width, 260u);
  int lit = 0, different = 0;
  for (std::uint32_t y = 0; y < editor.height; ++y)
    for (std::uint32_t x = 0; x < editor.width; ++x) {
      lit += editor.Pixel(x, y) != editor.Pixel(0, 0);
      different += editor.Pixel(x, y) != viewer.Pixel(x, y);
    }
  EXPECT_GT(lit, 20);
  EXPECT_EQ(different, 0);
}

}  // namespace
