// A scan as a user makes it in the host application: a scene of primitives scanned into the cloud,
// drawn from the new layer, saved, loaded and exported as LAZ, and read back by the project's own
// importer point for point.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host_app_run.h"
#include "module_fixture.h"
#include "png_read.h"
#include "test_paths.h"

namespace {

struct Point {
  double x, y, z, r, g, b;
};

std::vector<Point> ReadPoints(const std::string& path) {
  std::vector<Point> points;
  std::ifstream in(path);
  Point p{};
  while (in >> p.x >> p.y >> p.z >> p.r >> p.g >> p.b)
    points.push_back(p);
  return points;
}

class ScannerHostAppTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (scratch_ / name).string(); }
  testpaths::ScratchDir scratch_;
};

TEST_F(ScannerHostAppTest, AScannedSceneIsDrawnSavedExportedAndReadBackPointForPoint) {
  std::string output;
  // A scanner of two steps per degree above a plane, with a cube and a sphere; the hits grey by the
  // angle the rays meet the surfaces at. The export keeps every point (no height or radius clip).
  ASSERT_EQ(
      testapp::RunHostApp(
          "--size 480x360 --camera 300,250,-350,0,-20,80 new set 1024=1061 set 1038=2 set 1029=1000 "
          "set 1030=1 set 1034=3 add plane 0,-50,0 1000 add cube 0,0,150 80 add sphere -120,-10,60 80 scan "
          "set 1037=6 set 1006=2 draw " +
              Path("scan.png") + " save " + Path("scan.scn") + " load " + Path("scan.scn") +
              " set 1074=-1 set 1076=2 set 1078=1e9 points " + Path("scanned.txt") + " export " +
              Path("scan.laz"),
          &output),
      0)
      << output;
  EXPECT_NE(output.find("status Sparvo - Virtual Laser Scanner (VLS), has finished scanning your scene..\n"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("Saved to : " + Path("scan.laz")), std::string::npos) << output;

  // The drawing shows the scanned points on the background.
  const testpng::DecodedPng png = testpng::ReadPng(Path("scan.png"));
  ASSERT_EQ(png.width, 480u);
  size_t lit = 0;
  for (size_t i = 0; i + 2 < png.rgb.size(); i += 3)
    if (png.rgb[i] > 100) ++lit;
  EXPECT_GT(lit, 480u * 360u / 10u);

  output.clear();
  ASSERT_EQ(testapp::RunHostApp("open " + Path("scan.laz") + " points " + Path("read.txt"), &output), 0)
      << output;
  const std::vector<Point> scanned = ReadPoints(Path("scanned.txt"));
  const std::vector<Point> read = ReadPoints(Path("read.txt"));
  ASSERT_GT(scanned.size(), 100000u);
  ASSERT_EQ(read.size(), scanned.size());
  // The reader places the cloud with its lowest point at height 0; the file keeps centimetres.
  double lowest = scanned[0].y;
  for (const Point& p : scanned)
    lowest = std::min(lowest, p.y);
  for (size_t i = 0; i < scanned.size(); ++i) {
    const Point& a = scanned[i];
    const Point& b = read[i];
    ASSERT_NEAR(b.x, a.x, 0.0051) << i;
    ASSERT_NEAR(b.y, a.y - lowest, 0.0101) << i;
    ASSERT_NEAR(b.z, a.z, 0.0051) << i;
    ASSERT_NEAR(b.r, a.r, 0.01) << i;
    ASSERT_NEAR(b.g, a.g, 0.01) << i;
    ASSERT_NEAR(b.b, a.b, 0.01) << i;
  }
}

// Recording takes the rendered pixels' hits: one point per pixel that sees the plane within range.
TEST_F(ScannerHostAppTest, RecordingTakesOnePointPerRenderedPixel) {
  std::string output;
  ASSERT_EQ(
      testapp::RunHostApp("--size 32x24 --camera 0,300,-10,0,0,0 new set 1029=5000 add plane 0,0,0 4000 "
                          "record get 1021 points " +
                              Path("recorded.txt"),
                          &output),
      0)
      << output;
  EXPECT_NE(output.find("command 12163\n1021=0\n"), std::string::npos) << output;
  const std::vector<Point> recorded = ReadPoints(Path("recorded.txt"));
  ASSERT_EQ(recorded.size(), 32u * 24u);
  for (const Point& p : recorded)
    ASSERT_NEAR(p.y, 0.0, 1e-3);
}

}  // namespace
