// A real point file loaded by the real module, exported as LAS, LAZ and ASCII and loaded again, in a
// document that counts in centimetres and in one that counts in metres: the loaded export holds the
// cloud's points (count, extents, every position and colour). The exports write scene positions,
// which the loader reads as centimetres: in a metre document they come back a hundredth the size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "module_fixture.h"
#include "request_buffer.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

constexpr Int32 kLoadButton = 1003;
constexpr Int32 kExportButton = 1022;
constexpr Int32 kGetColours = 1039923;
constexpr Int32 kGetPositions = 1039924;
constexpr Int32 kDocumentUnit = 2117;
// The loader reads file coordinates as centimetres and places them in the document's unit.
Float LoadFactor(DOCUMENT_UNIT unit) {
  return unit == DOCUMENT_UNIT::M ? 0.01 : 1.0;
}

using testmodule::RequestBuffer;

struct Cloud {
  std::vector<Vector> positions;  // world space
  std::vector<Vector> colours;    // as the display shows them: sRGB
};

struct RoundTrip {
  std::string file;
  DOCUMENT_UNIT unit;
};

void PrintTo(const RoundTrip& trip, std::ostream* out) {
  *out << trip.file << (trip.unit == DOCUMENT_UNIT::M ? " in metres" : " in centimetres");
}

class ExportRoundTripTest : public testmodule::ModuleTest, public ::testing::WithParamInterface<RoundTrip> {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_NE(LoadModule("sparvo", testmodule::ApiVersionOf("sparvo")), nullptr);
  }

  // A new document in the case's unit whose cloud loads the file through the load button.
  BaseObject* LoadIntoNewDocument(const fs::path& file) {
    BaseDocument* document = nullptr;
    BaseObject* cloud = NewDocumentWithPointCloud(&document);
    if (!cloud) return nullptr;
    document->GetSettingsInstance(DOCUMENTSETTINGS::DOCUMENT)
        ->SetData(kDocumentUnit, GeData(CUSTOMDATATYPE_UNITSCALE, UnitScaleData(1.0, GetParam().unit)));
    hostctl::QueueFileDialogAnswer(file.string());
    EXPECT_TRUE(hostctl::PressButton(cloud, kLoadButton));
    // Band and radius that show every point: nothing hidden, so no corner points either.
    Set(cloud, 1074, GeData(-1.0));
    Set(cloud, 1076, GeData(2.0));
    Set(cloud, 1078, GeData(1e9));
    return cloud;
  }

  static void Set(BaseObject* cloud, Int32 id, const GeData& value) {
    EXPECT_TRUE(hostctl::SetParameterLikeUser(cloud, DescID(id), value));
  }

  static Cloud PointsOf(BaseObject* cloud) {
    RequestBuffer<Vector32> colours;
    RequestBuffer<Vector> positions;
    EXPECT_TRUE(cloud->Message(kGetColours, &colours));
    EXPECT_TRUE(cloud->Message(kGetPositions, &positions));
    Cloud points;
    for (Int32 i = 0; i < std::min(colours.count, positions.count); ++i) {
      points.positions.push_back(cloud->GetMg() * positions.elements[i]);
      points.colours.push_back(
          TransformColor(Vector(colours.elements[i]), COLORSPACETRANSFORMATION::LINEAR_TO_SRGB));
    }
    return points;
  }

  fs::path Export(BaseObject* cloud, Int32 format, const std::string& name) {
    Set(cloud, 1023, GeData(format));
    hostctl::QueueFileDialogAnswer((scratch_ / name).string());
    EXPECT_TRUE(hostctl::PressButton(cloud, kExportButton));
    return scratch_ / name;
  }

  testpaths::ScratchDir scratch_;
};

// The smallest and largest coordinates of the points, each multiplied by factor.
struct Extent {
  Vector min, max;
};

Extent ExtentOf(const std::vector<Vector>& points, Float factor) {
  Extent extent{points.front() * factor, points.front() * factor};
  for (const Vector& p : points) {
    for (int axis = 0; axis < 3; ++axis) {
      extent.min[axis] = std::min(extent.min[axis], p[axis] * factor);
      extent.max[axis] = std::max(extent.max[axis], p[axis] * factor);
    }
  }
  return extent;
}

TEST_P(ExportRoundTripTest, TheLoadedExportHoldsTheCloudsPoints) {
  BaseObject* original = LoadIntoNewDocument(testpaths::ExternalFile(GetParam().file));
  ASSERT_NE(original, nullptr);
  const Cloud cloud = PointsOf(original);
  ASSERT_GT(cloud.positions.size(), 1u);
  const Float factor = LoadFactor(GetParam().unit);
  const Extent box = ExtentOf(cloud.positions, factor);
  Float largest = 0.0;
  for (const Vector& p : cloud.positions)
    largest = std::max({largest, std::abs(p.x), std::abs(p.y), std::abs(p.z)});
  // Half the coarsest LAS scale the writer starts from, or six significant digits of ASCII text.
  const Float tolerance = factor * (0.005 + 1e-5 * largest);

  struct Format {
    Int32 format;
    const char* name;
    Float colourTolerance;  // sRGB, 0 to 1
  };
  // LAS and LAZ keep 16-bit colours, ASCII 8-bit ones.
  const Format formats[] = {
      {0, "trip.las", 2.0 / 65535}, {2, "trip.laz", 2.0 / 65535}, {10, "trip.asc", 1.5 / 255}};
  for (const Format& f : formats) {
    const fs::path path = Export(original, f.format, f.name);
    BaseObject* loaded = LoadIntoNewDocument(path);
    ASSERT_NE(loaded, nullptr) << f.name;
    const Cloud back = PointsOf(loaded);
    ASSERT_EQ(back.positions.size(), cloud.positions.size()) << f.name;
    const Extent backBox = ExtentOf(back.positions, 1.0);
    EXPECT_LT((backBox.min - box.min).GetLength(), tolerance) << f.name;
    EXPECT_LT((backBox.max - box.max).GetLength(), tolerance) << f.name;
    for (size_t i = 0; i < cloud.positions.size(); ++i) {
      ASSERT_LT((back.positions[i] - cloud.positions[i] * factor).GetLength(), tolerance)
          << f.name << " " << i;
      for (int channel = 0; channel < 3; ++channel)
        ASSERT_NEAR(back.colours[i][channel], cloud.colours[i][channel], f.colourTolerance)
            << f.name << " " << i << " channel " << channel;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ExportRoundTripTest,
                         ::testing::Values(RoundTrip{"pdal/laz/simple.laz", DOCUMENT_UNIT::CM},
                                           RoundTrip{"pdal/laz/simple.laz", DOCUMENT_UNIT::M},
                                           RoundTrip{"pdal/las/epsg_4326.las", DOCUMENT_UNIT::CM},
                                           RoundTrip{"pdal/las/epsg_4326.las", DOCUMENT_UNIT::M}),
                         [](const ::testing::TestParamInfo<RoundTrip>& row) {
                           std::string name =
                               fs::path(row.param.file).stem().string() +
                               (row.param.unit == DOCUMENT_UNIT::M ? "InMetres" : "InCentimetres");
                           std::replace(name.begin(), name.end(), '_', 'X');
                           return name;
                         });

}  // namespace
