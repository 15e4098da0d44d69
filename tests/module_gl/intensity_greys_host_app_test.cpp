// Clouds without colour drawn in the greys of their intensities, opened and drawn in the host
// application as a user does: a file of 16-bit intensities spreads its greys over the whole range
// instead of drawing nearly white, and a file of 8-bit intensities keeps 256 grey steps per unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "c4d.h"
#include "host_app_run.h"
#include "png_read.h"
#include "test_paths.h"

namespace {

struct Drawn {
  int lit = 0;
  int nearWhite = 0;
  std::vector<double> greys;  // the linear grey of every point the object hands out
};

class HostAppIntensityGreysTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (scratch_ / name).string(); }

  Drawn OpenAndDraw(const std::string& file) {
    std::string output;
    EXPECT_EQ(testapp::RunHostApp("open " + testpaths::ExternalFile(file).string() + " points " +
                                      Path("points.txt") + " draw " + Path("draw.png"),
                                  &output),
              0)
        << output;
    Drawn drawn;
    const testpng::DecodedPng picture = testpng::ReadPng(Path("draw.png"));
    const std::vector<int> background = picture.Pixel(0, 0);
    for (std::uint32_t y = 0; y < picture.height; ++y)
      for (std::uint32_t x = 0; x < picture.width; ++x) {
        const std::vector<int> pixel = picture.Pixel(x, y);
        if (pixel == background) continue;
        ++drawn.lit;
        drawn.nearWhite += *std::min_element(pixel.begin(), pixel.end()) >= 240;
      }
    std::ifstream in(Path("points.txt"));
    double px = 0, py = 0, pz = 0, r = 0, g = 0, b = 0;
    while (in >> px >> py >> pz >> r >> g >> b) {
      EXPECT_EQ(r, g);
      EXPECT_EQ(r, b);
      drawn.greys.push_back(r);
    }
    return drawn;
  }

  testpaths::ScratchDir scratch_;
};

double LinearGrey(double grey16) {
  return TransformColor(Vector(grey16 / 65535.0), COLORSPACETRANSFORMATION::SRGB_TO_LINEAR).x;
}

// Intensities 51 to 2438: the largest is white, the smallest a dark grey, and the view is not white.
TEST_F(HostAppIntensityGreysTest, SixteenBitIntensitiesSpreadOverTheGreys) {
  const Drawn drawn = OpenAndDraw("lidr/Topography.laz");
  ASSERT_EQ(drawn.greys.size(), 73403u);
  const auto [darkest, brightest] = std::minmax_element(drawn.greys.begin(), drawn.greys.end());
  EXPECT_NEAR(*brightest, 1.0, 1e-5);
  EXPECT_NEAR(*darkest, LinearGrey(std::round(51.0 * 65535.0 / 2438.0)), 1e-5);
  ASSERT_GT(drawn.lit, 1000);
  EXPECT_LE(drawn.nearWhite * 10, drawn.lit) << drawn.nearWhite << " of " << drawn.lit << " pixels";
}

// Intensities 0 to 221 keep their greys: intensity times 256.
TEST_F(HostAppIntensityGreysTest, EightBitIntensitiesKeepTheirGreys) {
  const Drawn drawn = OpenAndDraw("lidr/MixedConifer.laz");
  ASSERT_EQ(drawn.greys.size(), 37657u);
  const auto [darkest, brightest] = std::minmax_element(drawn.greys.begin(), drawn.greys.end());
  EXPECT_NEAR(*brightest, LinearGrey(221.0 * 256.0), 1e-5);
  EXPECT_NEAR(*darkest, 0.0, 1e-5);
  ASSERT_GT(drawn.lit, 1000);
}

}  // namespace
