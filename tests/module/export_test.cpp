// The export button of the real modules: a loaded cloud written as LAS, LAZ and ASCII through the
// save dialog, checked point by point against what the object hands out, with LASzip and with
// decoders of another project.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "independent_decoder.h"
#include "las_read_back.h"
#include "module_fixture.h"
#include "request_buffer.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

// Message id that fills a RequestBuffer with the object's point positions in its own space;
// WorldPoints multiplies them by the global matrix.
constexpr Int32 kLoadButton = 1003;
constexpr Int32 kExportButton = 1022;
constexpr Int32 kGetPositions = 1039924;

using PositionBuffer = testmodule::RequestBuffer<Vector>;

// Each test first loads the same LAS file into object_ through the load button, so every test
// starts from a cloud of 1065 points.
class ExportModuleTest : public testmodule::ModuleObjectTest {
 protected:
  void SetUp() override {
    ModuleObjectTest::SetUp();
    // A fatal failure in the base setup leaves object_ unusable, so the rest of the setup is
    // skipped.
    if (HasFatalFailure()) return;
    // The answer is queued before the press so that the file dialog the button opens receives this
    // path.
    hostctl::QueueFileDialogAnswer(testpaths::ExternalFile("pdal/las/1.2-with-color.las").string());
    ASSERT_TRUE(hostctl::PressButton(object_, kLoadButton));
    // Band and radius wide enough for every point, and a placement off the origin.
    Set(1074, GeData(-1.0));
    Set(1076, GeData(2.0));
    Set(1078, GeData(1e9));
    // Turned about y and moved far from the origin, so world positions differ from local ones and
    // the exports must write world space.
    object_->SetMl(Matrix(Vector(5000, -20, 70), Vector(0, 0, 1), Vector(0, 1, 0), Vector(-1, 0, 0)));
  }

  // The assertion ends only this helper, not the calling test.
  void Set(Int32 id, const GeData& value) {
    ASSERT_TRUE(hostctl::SetParameterLikeUser(object_, DescID(id), value));
  }

  // The object's points in world space.
  std::vector<Vector> WorldPoints() {
    PositionBuffer positions;
    EXPECT_TRUE(object_->Message(kGetPositions, &positions));
    std::vector<Vector> points;
    for (Int32 i = 0; i < positions.count; ++i)
      points.push_back(object_->GetMg() * positions.elements[i]);
    return points;
  }

  // Sets parameter 1023 to the format (the tests use 0 for LAS, 2 for LAZ and 10 for ASCII), then
  // saves into the scratch directory under name.
  fs::path Export(Int32 format, const std::string& name) {
    Set(1023, GeData(format));
    // Clearing first leaves only this export's messages for LastStatus to read.
    hostctl::ClearConsole();
    hostctl::QueueFileDialogAnswer((scratch_ / name).string());
    EXPECT_TRUE(hostctl::PressButton(object_, kExportButton));
    return scratch_ / name;
  }

  // Returns the text of the latest status event, or an empty string when there was none.
  std::string LastStatus() const {
    std::string text;
    for (const hostctl::ConsoleEvent& e : hostctl::Events())
      if (e.kind == hostctl::ConsoleEvent::Kind::StatusText) text = e.text;
    return text;
  }

  testpaths::ScratchDir scratch_;
};

TEST_P(ExportModuleTest, LasAndLazHoldTheShownPointsInWorldSpace) {
  const std::vector<Vector> points = WorldPoints();
  ASSERT_EQ(points.size(), 1065u);
  for (const auto& [format, name] : {std::pair{0, "cloud.las"}, std::pair{2, "cloud.laz"}}) {
    const fs::path path = Export(format, name);
    EXPECT_EQ(LastStatus(), "Saved to : " + path.string());
    const std::optional<lastest::ReadBack> back = lastest::Read(path);
    ASSERT_TRUE(back) << name;
    EXPECT_EQ(back->compressed, format == 2);
    ASSERT_EQ(back->points.size(), points.size()) << name;
    for (size_t i = 0; i < points.size(); ++i) {
      // File x, y and z hold world x, z and y. The tolerance is half a scale step, the most that
      // rounding to the file's integer grid can move a value: a scale of 0.01 allows 0.005.
      ASSERT_NEAR(back->FileX(back->points[i]), points[i].x, back->header.x_scale_factor * 0.5 + 1e-9) << i;
      ASSERT_NEAR(back->FileY(back->points[i]), points[i].z, back->header.y_scale_factor * 0.5 + 1e-9) << i;
      ASSERT_NEAR(back->FileZ(back->points[i]), points[i].y, back->header.z_scale_factor * 0.5 + 1e-9) << i;
    }
  }
}

TEST_P(ExportModuleTest, IndependentDecodersReadTheExportedFile) {
  SKIP_WITHOUT_INDEPENDENT_DECODER();
  const std::vector<Vector> points = WorldPoints();
  const fs::path path = Export(2, "cloud.laz");
  const std::optional<lastest::ReadBack> ours = lastest::Read(path);
  const std::optional<independent::File> theirs = independent::Decode(path);
  ASSERT_TRUE(ours && theirs);
  EXPECT_EQ(theirs->Text("generatingSoftware"), "From Cinema4D using Sparvo");
  EXPECT_EQ(theirs->Number("pointCount"), 1065);
  // Header values read by the other project's decoder must equal those read by our own reader.
  EXPECT_EQ(theirs->Number("scale", 0), ours->header.x_scale_factor);
  EXPECT_EQ(theirs->Number("offset", 1), ours->header.y_offset);
  EXPECT_EQ(theirs->Number("max", 2), ours->header.max_z);
  ASSERT_EQ(theirs->points.size(), points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    ASSERT_NEAR(theirs->points[i].x, points[i].x, ours->header.x_scale_factor * 0.5 + 1e-9) << i;
    ASSERT_NEAR(theirs->points[i].y, points[i].z, ours->header.y_scale_factor * 0.5 + 1e-9) << i;
    ASSERT_NEAR(theirs->points[i].z, points[i].y, ours->header.z_scale_factor * 0.5 + 1e-9) << i;
    ASSERT_EQ(theirs->points[i].red, ours->points[i].rgb[0]) << i;
    ASSERT_EQ(theirs->points[i].blue, ours->points[i].rgb[2]) << i;
  }
}

TEST_P(ExportModuleTest, AsciiHoldsOneLinePerPoint) {
  const fs::path path = Export(10, "cloud.asc");
  EXPECT_EQ(LastStatus(), "Saved to : " + path.string());
  std::ifstream in(path);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    // Five spaces mean six space-separated fields on every line.
    ASSERT_EQ(std::count(line.begin(), line.end(), ' '), 5) << line;
  }
  EXPECT_EQ(lines, 1065);
}

// Each test runs once for each of the two module names.
INSTANTIATE_TEST_SUITE_P(Modules, ExportModuleTest, ::testing::Values("sparvo", "sparvo2"));

}  // namespace
