// The host application as a user runs it: a LAS or LAZ file opened through the scene loader hands out,
// through the object's point requests, exactly the file's kept points in host axes (placed in the
// layer's frame) with linear colours.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "c4d.h"
#include "las_load.h"
#include "object/document_units.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

fs::path HostApplication() {
  return fs::path(SPARVO_MODULE_ROOT).parent_path() / "bin" / "sparvo-host";
}

struct PointLine {
  Vector position;
  Vector32 colour;
};

std::vector<PointLine> ReadPointLines(const fs::path& file) {
  std::vector<PointLine> lines;
  std::ifstream in(file);
  std::string text;
  while (std::getline(in, text)) {
    std::istringstream fields(text);
    PointLine line;
    fields >> line.position.x >> line.position.y >> line.position.z >> line.colour.x >> line.colour.y >>
        line.colour.z;
    EXPECT_TRUE(fields && fields.eof()) << text;
    lines.push_back(line);
  }
  return lines;
}

// What the loader makes of one record: the file's y and z swapped into the host's axes, 16-bit colours
// as linear floats.
PointLine Expected(const ImportPointRecord& record, const LayerSettings& placement) {
  const Vector stored(record.x, record.z, record.y);
  const Vector32 srgb(static_cast<Float32>(record.r / 65535.0), static_cast<Float32>(record.g / 65535.0),
                      static_cast<Float32>(record.b / 65535.0));
  const Vector linear = TransformColor(Vector(srgb), COLORSPACETRANSFORMATION::SRGB_TO_LINEAR);
  return {PlaceGeoPosition(placement, stored), Vector32(linear)};
}

class HostAppPointsTest : public ::testing::TestWithParam<const char*> {};

TEST_P(HostAppPointsTest, OpenedFileHandsOutItsKeptPoints) {
  const fs::path file = testpaths::ExternalFile(GetParam());
  testpaths::ScratchDir scratch;
  const fs::path out = scratch / "points.txt";
  const std::string command =
      HostApplication().string() + " open " + file.string() + " points " + out.string() + " > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::vector<PointLine> lines = ReadPointLines(out);

  // The reader as the loader calls it for a new object (size 200, every point, merged classes).
  const lastest::Loaded loaded(file);
  ASSERT_TRUE(loaded.Returned());
  ASSERT_EQ(static_cast<Int32>(lines.size()), loaded.count);
  // A file without a geographic code sizes the object to its x extent; the request scales the size
  // by the document's unit (a new document counts in centimetres).
  LayerSettings placement = loaded.settings;
  const Float objectSize = placement.geoCode < 2 ? placement.maxX - placement.minX : 200.0;
  BaseDocument* document = BaseDocument::Alloc();
  ComputeLayerExtents(placement, objectSize * GetDocumentUnitScale(document));
  BaseDocument::Free(document);

  for (Int32 i = 0; i < loaded.count; ++i) {
    const PointLine expected = Expected(loaded[i], placement);
    const PointLine& got = lines[static_cast<size_t>(i)];
    for (Int32 axis = 0; axis < 3; ++axis) {
      ASSERT_NEAR(got.position[axis], expected.position[axis],
                  1e-9 * (1.0 + std::abs(expected.position[axis])))
          << "point " << i << " axis " << axis;
      ASSERT_NEAR(got.colour[axis], expected.colour[axis], 1e-6f) << "point " << i << " channel " << axis;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, HostAppPointsTest,
                         ::testing::Values("laspy/simple.copc.laz", "laspy/simple1_4.las",
                                           "lazperf/point-color.las", "pdal/las/wontcompress3.las"));

// A cloud of one point, or of points that share one x or one y, has a footprint of no width or depth;
// opened through the host it still hands out finite points, centred on the origin along such an axis.
struct FlatCloud {
  const char* name;  // a file of the corpus, or a text file this test writes
  const char* text;  // the text file's content, nullptr for a corpus file
  size_t points;     // synthetic points are not loaded
};

class HostAppFlatCloudTest : public ::testing::TestWithParam<FlatCloud> {};

TEST_P(HostAppFlatCloudTest, HandsOutFinitePoints) {
  const FlatCloud& cloud = GetParam();
  testpaths::ScratchDir scratch;
  fs::path file = testpaths::ExternalFile(cloud.name);
  if (cloud.text) {
    file = scratch / cloud.name;
    std::ofstream(file) << cloud.text;
  }
  const fs::path out = scratch / "points.txt";
  const std::string command =
      HostApplication().string() + " open " + file.string() + " points " + out.string() + " > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  if (cloud.points == 0) {
    EXPECT_NE(status, 0) << "an object without points hands out none";
    EXPECT_FALSE(fs::exists(out));
    return;
  }
  ASSERT_EQ(status, 0) << command;
  const std::vector<PointLine> lines = ReadPointLines(out);
  ASSERT_EQ(lines.size(), cloud.points);
  for (const PointLine& line : lines) {
    for (Int32 axis = 0; axis < 3; ++axis) {
      EXPECT_TRUE(std::isfinite(line.position[axis])) << "axis " << axis;
      EXPECT_TRUE(std::isfinite(line.colour[axis])) << "channel " << axis;
    }
    if (cloud.points == 1) {
      EXPECT_EQ(line.position.x, 0.0);
      EXPECT_EQ(line.position.z, 0.0);
    }
  }
}

std::string FlatCloudName(const ::testing::TestParamInfo<FlatCloud>& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Files, HostAppFlatCloudTest,
                         ::testing::Values(FlatCloud{"lazperf/point10-1.0.las", nullptr, 1},
                                           FlatCloud{"liblas/bad_points_1.1.las", nullptr, 0},
                                           FlatCloud{"pdal/las/gps-time-nan.las", nullptr, 1},
                                           FlatCloud{"pdal/las/lots_of_vlr.las", nullptr, 1},
                                           FlatCloud{"pdal/las/permutations/1.0_0.las", nullptr, 1},
                                           FlatCloud{"pdal/las/permutations/1.0_1.las", nullptr, 1},
                                           FlatCloud{"pdal/las/permutations/1.1_0.las", nullptr, 1},
                                           FlatCloud{"pdal/las/permutations/1.1_1.las", nullptr, 1},
                                           FlatCloud{"pdal/las/permutations/1.2_0.las", nullptr, 1},
                                           FlatCloud{"pdal/las/permutations/1.2_1.las", nullptr, 1},
                                           FlatCloud{"pdal/las/permutations/1.2_2.las", nullptr, 1},
                                           FlatCloud{"pdal/las/permutations/1.2_3.las", nullptr, 1},
                                           FlatCloud{"pdal/las/synthetic_test.las", nullptr, 0},
                                           FlatCloud{"liblas/TO_core_last_clip.las", nullptr, 8},
                                           FlatCloud{"one_x.xyz", "1 2 3\n1 5 4\n", 2},
                                           FlatCloud{"one_point.xyz", "7 8 9\n", 1}),
                         FlatCloudName);

}  // namespace
