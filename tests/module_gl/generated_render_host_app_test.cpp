// Hair and instances made from a real cloud, rendered in the host application as a user renders
// them: the picture shows the cloud's own colours where the view draws the cloud.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

#include "c4d.h"
#include "host_app_run.h"
#include "png_read.h"
#include "test_paths.h"

namespace {

// A linear colour as the pictures store it: sRGB bytes packed into one number.
std::uint32_t Packed(int r, int g, int b) {
  return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
         static_cast<std::uint32_t>(b);
}

int SrgbByte(double linear) {
  const Vector encoded =
      TransformColor(Vector(std::clamp(linear, 0.0, 1.0)), COLORSPACETRANSFORMATION::LINEAR_TO_SRGB);
  return static_cast<int>(std::lround(encoded.x * 255.0));
}

// The colours of the points the object hands out (the points action: x y z r g b, linear).
std::unordered_set<std::uint32_t> CloudColours(const std::string& path) {
  std::unordered_set<std::uint32_t> colours;
  std::ifstream in(path);
  double x = 0, y = 0, z = 0, r = 0, g = 0, b = 0;
  while (in >> x >> y >> z >> r >> g >> b)
    colours.insert(Packed(SrgbByte(r), SrgbByte(g), SrgbByte(b)));
  return colours;
}

// Whether the pixel holds one of the colours, a byte of rounding either way.
bool HoldsOneOf(const std::vector<int>& pixel, const std::unordered_set<std::uint32_t>& colours) {
  for (int dr = -1; dr <= 1; ++dr)
    for (int dg = -1; dg <= 1; ++dg)
      for (int db = -1; db <= 1; ++db)
        if (colours.contains(Packed(pixel[0] + dr, pixel[1] + dg, pixel[2] + db))) return true;
  return false;
}

struct Case {
  std::string name;
  std::string actions;  // what makes the geometry, after the file is opened
  int leastLit;         // pixels the render shows at the least
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class HostAppGeneratedRenderTest : public ::testing::TestWithParam<Case> {
 protected:
  std::string Path(const std::string& name) const { return (scratch_ / name).string(); }
  testpaths::ScratchDir scratch_;
};

TEST_P(HostAppGeneratedRenderTest, RenderShowsTheCloudsColoursWhereTheViewDrawsIt) {
  const Case& c = GetParam();
  std::string output;
  // The park of 110000 points; draw and render frame it alike from the front and above.
  ASSERT_EQ(testapp::RunHostApp("open " + testpaths::ExternalFile("pdal/laz/autzen_trim.laz").string() + " " +
                                    c.actions + " points " + Path("points.txt") + " draw " +
                                    Path("draw.png") + " render " + Path("render.png"),
                                &output),
            0)
      << output;
  const std::unordered_set<std::uint32_t> colours = CloudColours(Path("points.txt"));
  ASSERT_GT(colours.size(), 1000u);
  const testpng::DecodedPng drawn = testpng::ReadPng(Path("draw.png"));
  const testpng::DecodedPng rendered = testpng::ReadPng(Path("render.png"));
  ASSERT_EQ(rendered.width, 800u);
  ASSERT_EQ(rendered.height, 600u);
  ASSERT_EQ(drawn.width, rendered.width);
  const std::vector<int> background = drawn.Pixel(0, 0);
  ASSERT_EQ(rendered.Pixel(0, 0), background);

  int lit = 0, cloudColoured = 0, onTheDrawnCloud = 0;
  double difference = 0.0;
  for (std::uint32_t y = 0; y < rendered.height; ++y)
    for (std::uint32_t x = 0; x < rendered.width; ++x) {
      const std::vector<int> render = rendered.Pixel(x, y);
      if (render == background) continue;
      ++lit;
      cloudColoured += HoldsOneOf(render, colours);
      const std::vector<int> view = drawn.Pixel(x, y);
      if (view == background) continue;
      ++onTheDrawnCloud;
      for (size_t k = 0; k < 3; ++k)
        difference += std::abs(view[k] - render[k]);
    }
  EXPECT_GE(lit, c.leastLit);
  EXPECT_EQ(cloudColoured, lit) << "every rendered pixel shows a colour of the cloud";
  EXPECT_GT(onTheDrawnCloud, lit * 9 / 10) << "where the view draws the cloud";
  EXPECT_LT(difference / (3.0 * std::max(onTheDrawnCloud, 1)), 10.0) << "in the colour the view shows there";
}

// Hair: one marker per guide, coloured by the hair shader from the cloud's colours. Instances: one
// sphere of radius a tenth of a unit per point in a park some thousand units wide, so the pixels' rays
// meet only about one in a hundred of them.
INSTANTIATE_TEST_SUITE_P(Modes, HostAppGeneratedRenderTest,
                         ::testing::Values(Case{"Hair", "shader 1052741 set 1007=3", 800 * 600 / 10},
                                           Case{"Instances", "set 1007=7", 500}),
                         [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

}  // namespace
