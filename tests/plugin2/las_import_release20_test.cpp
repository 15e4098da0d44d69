// What the release-20 module's LAS reader does differently: geographic coordinates of datum 6326 become
// Earth-centred ones, every file gets geo code 1, and the extents and the colour depth are taken over
// every considered point, the skipped ones included.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "host/hostctl.h"
#include "import/las/load_las_file.h"
#include "las_load.h"
#include "las_test_files.h"
#include "module_fixture.h"
#include "test_paths.h"

namespace {

using Outcome = lastest::Loaded;

// Keeps LoadOptions' defaults for nth and decode. With this size and point limit, the tests below
// expect every record at one hundredth of its file coordinate, for example x 500 read back as 5.0.
lastest::LoadOptions Options(const BaseObject* ancestor = nullptr) {
  lastest::LoadOptions options;
  options.ancestor = ancestor;
  options.size = 100.0;
  options.maxPoints = 1000;
  return options;
}

// Longitude and latitude in degrees, and a height.
lastest::Point Geographic(double lon, double lat, double height) {
  return lastest::At(lon, lat, height);
}

// Resets the host before and after each test so that state left by one test does not reach the
// next; each test writes its files under scratch_.
class LasRelease20Test : public ::testing::Test {
 protected:
  void SetUp() override { testmodule::ResetHost(); }
  void TearDown() override { testmodule::ResetHost(); }
  testpaths::ScratchDir scratch_;
};

// A scale of 1e-7 keeps degrees to seven decimals and still fits int32, for example 90 / 1e-7 =
// 900000000. On a sphere of radius r, lon 0 lat 0 gives (r, 0, 0), lon 90 with height 100 gives
// (0, r + 100, 0), and lat 90 gives (0, 0, r).
TEST_F(LasRelease20Test, Datum6326BecomesEarthCentredOnASphere) {
  lastest::File file;
  file.scale = 1e-7;
  file.geoKeys = {{2050, 0, 1, 6326}};
  file.points = {Geographic(0, 0, 0), Geographic(90, 0, 100), Geographic(0, 90, 0),
                 Geographic(13.4, 52.5, 34)};
  const std::filesystem::path path = scratch_ / "wgs84.las";
  ASSERT_TRUE(lastest::Write(path, file));
  const Outcome out(path, Options());
  ASSERT_EQ(out.count, 4);
  const double r = 6378137.0;
  const auto expect = [&](Int32 i, double x, double y, double z) {
    EXPECT_NEAR(out.records[i].x, x * 0.01, 1e-6) << i;
    EXPECT_NEAR(out.records[i].y, y * 0.01, 1e-6) << i;
    EXPECT_NEAR(out.records[i].z, z * 0.01, 1e-6) << i;
  };
  expect(0, r, 0, 0);
  expect(1, 0, r + 100, 0);
  expect(2, 0, 0, r);
  // The fourth point is checked with the spherical formula, with x = (r + h) cos(lat) cos(lon).
  const double lat = 52.5 * std::numbers::pi / 180.0;
  const double lon = 13.4 * std::numbers::pi / 180.0;
  expect(3, (r + 34) * std::cos(lat) * std::cos(lon), (r + 34) * std::cos(lat) * std::sin(lon),
         (r + 34) * std::sin(lat));
  EXPECT_EQ(out.settings.geoCode, 1);
  // The extents are taken over the converted coordinates: maxX is the radius of point 0, and minX
  // is 0 from points 1 and 2.
  EXPECT_NEAR(out.settings.maxX, r * 0.01, 1e-6);
  EXPECT_NEAR(out.settings.minX, 0.0, 1e-6);
}

// Geo key 2048 with either datum leaves coordinates as they are, so x 10 reads back as 0.1. Each
// pass overwrites the same file.
TEST_F(LasRelease20Test, OtherCodesKeepTheCoordinatesAndEveryFileGetsCodeOne) {
  hostctl::RegisterHostObjectType(kGeoReferenceObjectType, "geo reference");
  BaseObject* ancestor = BaseObject::Alloc(kGeoReferenceObjectType);
  for (const UInt16 datum : {UInt16(4326), UInt16(6269)}) {
    lastest::File file;
    file.geoKeys = {{2048, 0, 1, datum}};
    file.points = {Geographic(10, 20, 30)};
    const std::filesystem::path path = scratch_ / "geo.las";
    ASSERT_TRUE(lastest::Write(path, file));
    const Outcome out(path, Options(ancestor));
    ASSERT_EQ(out.count, 1);
    EXPECT_DOUBLE_EQ(out.records[0].x, 0.1);
    EXPECT_EQ(out.settings.geoCode, 1) << datum;
  }
  BaseObject::Free(ancestor);
}

// The synthetic point is dropped, which is why count is 1. Its coordinates still set the extents:
// maxX 5.0 comes from 500 × 0.01 and minY -3.0 from -300 × 0.01.
TEST_F(LasRelease20Test, ExtentsAndColourDepthIncludeSkippedPoints) {
  lastest::File file;
  lastest::Point kept = Geographic(1, 1, 1);
  kept.r = 200;
  lastest::Point skipped = Geographic(500, -300, 9);
  skipped.synthetic = true;
  skipped.r = 40000;
  file.points = {kept, skipped};
  const std::filesystem::path path = scratch_ / "skips.las";
  ASSERT_TRUE(lastest::Write(path, file));
  const Outcome out(path, Options());
  ASSERT_EQ(out.count, 1);
  EXPECT_DOUBLE_EQ(out.settings.maxX, 5.0);
  EXPECT_DOUBLE_EQ(out.settings.minY, -3.0);
  // The skipped point's 16-bit colour makes the file a 16-bit one: 200 stays 200.
  EXPECT_EQ(out.records[0].r, 200);
  EXPECT_TRUE(out.hasColour);
}

}  // namespace
