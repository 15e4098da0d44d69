// A scan as a user makes it in the host application: a scene of primitives scanned into the cloud,
// drawn from the new layer, saved, loaded and exported as LAZ, and read back by the project's own
// importer point for point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "host/hostgeometry.h"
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

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines of the output that start with the text.
std::vector<std::string> LinesStartingWith(const std::string& output, const std::string& start) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(start)) lines.push_back(line);
  return lines;
}

class ScannerHostAppTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (scratch_ / name).string(); }
  testpaths::ScratchDir scratch_;
};

// A scanner above a plane with a cube on it; the actions that follow scan or record.
const std::string kScannedScene =
    "--size 64x48 --camera 300,250,-350,0,-20,80 new set 1024=1061 set 1029=1000 set 1030=2 add plane "
    "0,-50,0 1000 add cube 0,0,150 80 ";
const std::string kRefusal = "status Sparvo - Virtual Laser Scanner (VLS): ";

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

// Rays that would start beyond what the renderer's ray tracer takes end the scan with a status, and
// the host goes on: a line or inward pattern of size 1e19, and a scene saved with its scanner moved
// by 1e19.
class FarScannerHostAppTest : public testmodule::ModuleTest {
 protected:
  testpaths::ScratchDir scratch_;
};

TEST_F(FarScannerHostAppTest, FarRayPatternsAndScannersEndWithAStatus) {
  ASSERT_NE(LoadModule("sparvo", hostctl::kApiRelease21), nullptr);
  const std::string saved = (scratch_ / "far.scn").string();
  {
    BaseDocument* doc = nullptr;
    BaseObject* cloud = NewDocumentWithPointCloud(&doc);
    ASSERT_NE(cloud, nullptr);
    cloud->SetMg(Matrix(Vector(1e19, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
    cloud->GetDataInstance()->SetInt32(1024, 1061);
    cloud->GetDataInstance()->SetFloat(1029, 1000.0);
    doc->InsertObject(hostgeometry::MakePrimitive(hostgeometry::Primitive::Plane, Vector(0, -50, 0), 1000.0),
                      nullptr, nullptr);
    ASSERT_TRUE(SaveDocument(doc, Filename(String(saved))));
  }
  const std::string far = "No scan: a ray starts too far out to be traced (beyond 1e18 or not a number)\n";
  for (const std::string& actions :
       {std::string("new set 1024=1063 set 1033=1e19 set 1029=1000 add plane 0,-50,0 1000 scan get 1021"),
        std::string("new set 1024=1064 set 1033=1e19 set 1029=1000 add plane 0,-50,0 1000 scan get 1021"),
        std::string("new set 1024=1062 set 1033=1e19 set 1029=1000 add plane 0,-50,0 1000 scan get 1021"),
        "load " + saved + " scan get 1021"}) {
    std::string output;
    ASSERT_EQ(testapp::RunHostApp(actions, &output), 0) << actions << "\n" << output;
    EXPECT_NE(output.find(kRefusal + far + "1021=0\n"), std::string::npos) << actions << "\n" << output;
  }
}

// A scan or recording that hands no point over clears the scan flag and keeps its status; the next
// render shows the same picture as one of the scene that was never scanned. (Face modes that keep
// nothing are no choice of the command line; the scanner's own tests hand them in.)
TEST_F(ScannerHostAppTest, EmptyScansClearTheFlagAndTheNextRenderShowsThePicture) {
  std::string output;
  ASSERT_EQ(testapp::RunHostApp(kScannedScene + "render " + Path("unscanned.png"), &output), 0) << output;
  const std::string unscanned = FileBytes(Path("unscanned.png"));
  ASSERT_FALSE(unscanned.empty());
  const std::string finished =
      "status Sparvo - Virtual Laser Scanner (VLS), has finished scanning your scene..\n";
  const struct {
    const char* actions;
    std::string status;
  } cases[] = {
      {"set 1029=0 scan", kRefusal + "No scan: the range is not above 0\n"},
      {"set 1029=1 scan", finished},
      {"set 1029=0 record", kRefusal + "No recording: the range is not above 0\n"},
      {"set 1029=1 record", kRefusal + "No recording: no rendered surface lies within the range\n"},
  };
  for (const auto& c : cases) {
    output.clear();
    ASSERT_EQ(testapp::RunHostApp(
                  kScannedScene + c.actions + " get 1021 get 1303 render " + Path("after.png"), &output),
              0)
        << output;
    EXPECT_NE(output.find(c.status + "1021=0\n1303=0\n"), std::string::npos) << c.actions << "\n" << output;
    EXPECT_EQ(FileBytes(Path("after.png")), unscanned) << c.actions;
  }
}

// A cloud that receives scans takes the scan its button starts, with its information texts current at
// once; the renders the user asks for afterwards show the scene and scan nothing.
TEST_F(ScannerHostAppTest, ARenderWithReceiveScansOnShowsItsPicture) {
  std::string output;
  ASSERT_EQ(
      testapp::RunHostApp(kScannedScene + "set 1004=1 scan get 1303 get 1301 render " + Path("first.png") +
                              " get 1303 render " + Path("second.png") + " get 1303",
                          &output),
      0)
      << output;
  EXPECT_EQ(LinesStartingWith(output, "1303="), std::vector<std::string>(3, "1303=1")) << output;
  ASSERT_EQ(LinesStartingWith(output, "1301=").size(), 1u);
  EXPECT_NE(LinesStartingWith(output, "1301=")[0], "1301=0") << output;
  const testpng::DecodedPng first = testpng::ReadPng(Path("first.png"));
  ASSERT_EQ(first.width, 64u);
  EXPECT_NE(std::adjacent_find(first.rgb.begin(), first.rgb.end(), std::not_equal_to<>()), first.rgb.end());
  EXPECT_EQ(FileBytes(Path("second.png")), FileBytes(Path("first.png")));
}

// Rays in the plane of a sphere's equator pass along the edges its polygons share: each ray that meets
// the sphere gives its entry and its exit once, also when a ray keeps only two hits.
TEST_F(ScannerHostAppTest, RaysAlongTheEquatorRingStoreEachPointOnce) {
  for (const int maxHits : {8, 2}) {
    std::string output;
    ASSERT_EQ(testapp::RunHostApp("new set 1024=1061 set 1027=0 set 1028=0.001 set 1029=1000 set 1030=" +
                                      std::to_string(maxHits) + " add sphere 0,0,380 200 scan points " +
                                      Path("ring.txt"),
                                  &output),
              0)
        << output;
    const std::vector<Point> points = ReadPoints(Path("ring.txt"));
    // 31 rays (one a degree within 15.3 degrees of the centre) each enter and leave the sphere.
    ASSERT_EQ(points.size(), 62u) << maxHits;
    for (size_t i = 0; i < points.size(); ++i)
      for (size_t j = i + 1; j < points.size(); ++j) {
        const double d =
            std::hypot(points[i].x - points[j].x, points[i].y - points[j].y, points[i].z - points[j].z);
        ASSERT_GT(d, 1.0) << maxHits << ": points " << i << " and " << j;
      }
  }
}

// The scanner's text follows every change of what the grid is read from, also one that leaves no grid.
TEST_F(ScannerHostAppTest, TheScannerTextSaysWhyAfterEveryRefusingChange) {
  std::string output;
  ASSERT_EQ(
      testapp::RunHostApp("new set 1024=1061 get 1039 set 1038=0.5 get 1039 set 1038=1 set 1026=0 get 1039 "
                          "set 1026=6.283185307179586 set 1028=-1.5707963267948966 get 1039 set 1028=1.5 "
                          "set 1024=1063 set 1033=-5 get 1039 set 1024=1065 set 1033=1e300 get 1039 "
                          "set 1033=10 set 1024=1061 get 1039",
                          &output),
      0)
      << output;
  const std::vector<std::string> expected{
      "1039=360 x 180 = 0.065 Mpts @ 0.175 [PtD cm/10m]",
      "1039=No scan: the resolution is below 1 step per degree",
      "1039=No scan: the horizontal angle range is empty",
      "1039=No scan: the vertical angle range is empty",
      "1039=No scan: the size of the ray pattern is not above 0",
      "1039=No scan: more rays than this machine can hold (at most ",
      "1039=360 x 176 = 0.063 Mpts @ 0.175 [PtD cm/10m]",
  };
  const std::vector<std::string> texts = LinesStartingWith(output, "1039=");
  ASSERT_EQ(texts.size(), expected.size()) << output;
  for (size_t i = 0; i < texts.size(); ++i)
    EXPECT_TRUE(texts[i].starts_with(expected[i])) << texts[i];
}

}  // namespace
