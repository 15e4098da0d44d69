// The LAS and LAZ reader: which points it keeps, what they become, the geo code and extents it
// reports, the real files of other projects, damaged files and the parallel chunked decode.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "host/hostctl.h"
#include "import/las/geo_key_code.h"
#include "import/las/load_las_file.h"
#include "las_load.h"
#include "las_test_files.h"
#include "module_fixture.h"
#include "test_paths.h"

namespace {

using lastest::At;
using Result = lastest::Loaded;
using ReadOptions = lastest::LoadOptions;

// Ten points along x at 0, 1, ..., 9 (file units), class 2, intensity 10 * i.
std::vector<lastest::Point> TenPoints() {
  std::vector<lastest::Point> points;
  for (int i = 0; i < 10; ++i) {
    lastest::Point p = At(i, 2.0 * i, 100.0 + i);
    p.classification = 2;
    p.intensity = static_cast<std::uint16_t>(10 * i);
    points.push_back(p);
  }
  return points;
}

class LasImportTest : public testmodule::LeakCheckedTest {
 protected:
  std::filesystem::path WriteFile(const std::string& name, const lastest::File& file) {
    const std::filesystem::path path = scratch_ / name;
    EXPECT_TRUE(lastest::Write(path, file));
    return path;
  }

  testpaths::ScratchDir scratch_;
};

// ---- records ----

TEST_F(LasImportTest, RecordsCarryPositionTimesAHundredthClassFlagsAndAFixedNormal) {
  lastest::File file;
  lastest::Point p = At(1234.5, -20.25, 7.0);
  p.classification = 6;
  p.scanDirection = true;
  p.r = 1000;
  p.g = 2000;
  p.b = 3000;
  p.intensity = 77;
  file.points = {p};
  const Result result(WriteFile("one.las", file));
  ASSERT_TRUE(result.Returned());
  ASSERT_EQ(result.count, 1);
  const ImportPointRecord& r = result[0];
  EXPECT_EQ(r.classification, 6);
  EXPECT_EQ(r.flags, kImportHasColour | kImportScanDirection);
  EXPECT_DOUBLE_EQ(r.x, 12.345);
  EXPECT_DOUBLE_EQ(r.y, -0.2025);
  EXPECT_DOUBLE_EQ(r.z, 0.07);
  EXPECT_EQ(r.nx, 0.0);
  EXPECT_EQ(r.ny, 1.0);
  EXPECT_EQ(r.nz, 0.0);
  EXPECT_EQ(r.intensity, 0);
  EXPECT_EQ(r.r, 1000);
  EXPECT_EQ(r.g, 2000);
  EXPECT_EQ(r.b, 3000);
  EXPECT_TRUE(result.hasColour);
}

TEST_F(LasImportTest, EveryNthPointIsConsideredFromTheFirst) {
  lastest::File file;
  file.points = TenPoints();
  const std::filesystem::path path = WriteFile("ten.las", file);
  struct Case {
    Int32 nth;
    std::vector<double> xs;
  };
  for (const Case& c : std::vector<Case>{{3, {0, 0.03, 0.06, 0.09}},
                                         {1, {0, 0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08, 0.09}},
                                         {0, {0, 0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08, 0.09}},
                                         {-4, {0, 0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08, 0.09}},
                                         {10, {0}},
                                         {11, {0}}}) {
    ReadOptions options;
    options.nth = c.nth;
    const Result result(path, options);
    ASSERT_EQ(result.count, static_cast<Int32>(c.xs.size())) << "nth " << c.nth;
    for (size_t i = 0; i < c.xs.size(); ++i)
      EXPECT_NEAR(result[static_cast<Int32>(i)].x, c.xs[i], 1e-12) << "nth " << c.nth;
  }
}

TEST_F(LasImportTest, AFileYieldsAtMostMaxPointsPlusOneRecords) {
  lastest::File file;
  file.points = TenPoints();
  file.points[0].synthetic = true;
  const std::filesystem::path path = WriteFile("ten.las", file);
  struct Case {
    Int32 maxPoints;
    Int32 kept;
    double firstX;
  };
  // maxPoints 0 keeps exactly one record: the first point that is not skipped.
  for (const Case& c :
       std::vector<Case>{{0, 1, 0.01}, {2, 3, 0.01}, {8, 9, 0.01}, {9, 9, 0.01}, {-3, 0, 0}}) {
    ReadOptions options;
    options.maxPoints = c.maxPoints;
    const Result result(path, options);
    ASSERT_TRUE(result.Returned());
    ASSERT_EQ(result.count, c.kept) << "maxPoints " << c.maxPoints;
    if (c.kept > 0) {
      EXPECT_NEAR(result[0].x, c.firstX, 1e-12);
    }
  }
}

// Synthetic points are skipped; withheld ones are kept (the flag is no deletion mark), in the legacy
// and the extended formats, plain and compressed.
TEST_F(LasImportTest, SyntheticPointsAreSkippedWithheldOnesKeptAndBothWidenTheClassRange) {
  for (const std::uint8_t format : {std::uint8_t{1}, std::uint8_t{6}}) {
    for (const bool compressed : {false, true}) {
      lastest::File file;
      file.pointFormat = format;
      file.compressed = compressed;
      file.points = TenPoints();
      file.points[3].classification = 1;
      file.points[3].synthetic = true;
      file.points[7].classification = 17;
      file.points[7].withheld = true;
      file.points[8].withheld = true;
      file.points[8].synthetic = true;
      const Result result(WriteFile(compressed ? "skips.laz" : "skips.las", file));
      const std::string what = "format " + std::to_string(format) + (compressed ? " compressed" : "");
      ASSERT_EQ(result.count, 8) << what;
      EXPECT_EQ(result.minClass, 1) << what;
      EXPECT_EQ(result.maxClass, 17) << what;
      std::vector<double> xs;
      for (Int32 i = 0; i < result.count; ++i)
        xs.push_back(std::round(result[i].x * 100.0));
      EXPECT_EQ(xs, (std::vector<double>{0, 1, 2, 4, 5, 6, 7, 9})) << what;
      EXPECT_EQ(result[6].classification, 17) << what;
      EXPECT_NEAR(result.settings.minX, 0.0, 1e-12) << what;
      EXPECT_NEAR(result.settings.maxX, 0.09, 1e-12) << what;
    }
  }
}

TEST_F(LasImportTest, AFileOfSkippedPointsGivesAnArrayWithoutRecordsAndNoColour) {
  lastest::File file;
  file.points = TenPoints();
  for (lastest::Point& p : file.points)
    p.synthetic = true;
  file.points[2].r = 40000;
  const Result result(WriteFile("skipped.las", file));
  EXPECT_TRUE(result.Returned());
  EXPECT_EQ(result.count, 0);
  EXPECT_FALSE(result.hasColour);
  EXPECT_EQ(result.minClass, 2);
  EXPECT_EQ(result.maxClass, 2);
  // The box keeps its starting values (the largest double, opposite signs) times the 0.01 factor.
  EXPECT_EQ(result.settings.minX, kMaxFloat * 0.01);
  EXPECT_EQ(result.settings.maxX, -kMaxFloat * 0.01);
}

TEST_F(LasImportTest, ColoursAreSixteenBitEightBitWidenedByTwoFiftyFiveOrGreyFromIntensity) {
  struct Case {
    const char* what;
    std::uint8_t format;
    std::uint16_t intensity, r, g, b;
    std::uint16_t wantR, wantG, wantB;
    bool hasColour;
  };
  for (const Case& c : std::vector<Case>{
           {"16-bit colour stays", 3, 9, 40000, 300, 256, 40000, 300, 256, true},
           {"8-bit colour times 255", 3, 9, 255, 12, 234, 65025, 3060, 59670, true},
           {"colour 1 counts as 8-bit", 2, 0, 1, 0, 0, 255, 0, 0, true},
           {"black colour is no colour", 3, 500, 0, 0, 0, 0, 0, 0, false},
           {"grey from intensity", 1, 255, 1, 2, 3, 65280, 65280, 65280, true},
           {"the largest 16-bit intensity is white", 0, 300, 0, 0, 0, 65535, 65535, 65535, true},
           {"grey 1 is 16-bit", 1, 1, 0, 0, 0, 256, 256, 256, true},
           {"intensity 0 is black and no colour", 1, 0, 0, 0, 0, 0, 0, 0, false},
       }) {
    lastest::File file;
    file.pointFormat = c.format;
    lastest::Point p = At(1, 2, 3);
    p.intensity = c.intensity;
    p.r = c.r;
    p.g = c.g;
    p.b = c.b;
    file.points = {p};
    const Result result(WriteFile("colour.las", file));
    ASSERT_EQ(result.count, 1) << c.what;
    EXPECT_EQ(result[0].r, c.wantR) << c.what;
    EXPECT_EQ(result[0].g, c.wantG) << c.what;
    EXPECT_EQ(result[0].b, c.wantB) << c.what;
    EXPECT_EQ(result.hasColour, c.hasColour) << c.what;
  }
}

// One grey scale per file, decided once its points are read: 256 steps per unit while every intensity
// lies in 0-255, else the largest intensity white and the others in proportion.
TEST_F(LasImportTest, GreysOfAFileFollowItsLargestIntensity) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> intensities;
    std::vector<std::uint16_t> greys;
  };
  for (const Case& c : std::vector<Case>{
           {"8-bit", {0, 100, 255, 7}, {0, 25600, 65280, 1792}},
           {"16-bit", {0, 300, 900, 1200}, {0, 16384, 49151, 65535}},
           {"one intensity above 255", {256, 1, 64}, {65535, 256, 16384}},
           {"full range", {65535, 1, 32768}, {65535, 1, 32768}},
       }) {
    lastest::File file;
    file.pointFormat = 1;
    for (size_t i = 0; i < c.intensities.size(); ++i) {
      lastest::Point p = At(static_cast<double>(i), 0, 0);
      p.intensity = c.intensities[i];
      file.points.push_back(p);
    }
    const Result result(WriteFile("grey.las", file));
    ASSERT_EQ(result.count, static_cast<Int32>(c.greys.size())) << c.what;
    for (Int32 i = 0; i < result.count; ++i) {
      const std::uint16_t grey = c.greys[static_cast<size_t>(i)];
      EXPECT_EQ(result[i].r, grey) << c.what << " " << i;
      EXPECT_EQ(result[i].g, grey) << c.what << " " << i;
      EXPECT_EQ(result[i].b, grey) << c.what << " " << i;
    }
    EXPECT_TRUE(result.hasColour) << c.what;
  }
}

TEST_F(LasImportTest, ExtentsAspectAndScaleComeFromTheKeptPoints) {
  lastest::File file;
  file.points = {At(100, 50, 3), At(300, 150, -7), At(200, 90, 10)};
  ReadOptions options;
  options.size = 500.0;
  const Result result(WriteFile("box.las", file), options);
  const LayerSettings& s = result.settings;
  EXPECT_DOUBLE_EQ(s.minX, 1.0);
  EXPECT_DOUBLE_EQ(s.maxX, 3.0);
  EXPECT_DOUBLE_EQ(s.minY, 0.5);
  EXPECT_DOUBLE_EQ(s.maxY, 1.5);
  EXPECT_DOUBLE_EQ(s.minZ, -0.07);
  EXPECT_DOUBLE_EQ(s.maxZ, 0.1);
  EXPECT_DOUBLE_EQ(s.aspect, 0.5);
  EXPECT_DOUBLE_EQ(s.scale, 250.0);
  EXPECT_EQ(s.geoCode, 1);
}

TEST_F(LasImportTest, APointsSharingOneXGiveTheDivisionsByZero) {
  lastest::File file;
  file.points = {At(5, 1, 1), At(5, 2, 1)};
  const Result result(WriteFile("line.las", file));
  EXPECT_EQ(result.count, 2);
  EXPECT_TRUE(std::isinf(result.settings.aspect));
  EXPECT_TRUE(std::isinf(result.settings.scale));
}

// ---- geo codes ----

TEST(GeoKeyCodeTest, DatumThenGeographicTypeThenProjectedType) {
  struct Case {
    const char* what;
    std::vector<UInt16> directory;
    UInt16 code;
  };
  const auto dir = [](std::vector<std::array<UInt16, 4>> keys, int announced = -1) {
    std::vector<UInt16> d{1, 1, 0, static_cast<UInt16>(announced < 0 ? keys.size() : announced)};
    for (const auto& k : keys)
      d.insert(d.end(), k.begin(), k.end());
    return d;
  };
  for (const Case& c : std::vector<Case>{
           {"datum first", dir({{3072, 0, 1, 32633}, {2048, 0, 1, 4326}, {2050, 0, 1, 6326}}), 6326},
           {"zero datum falls to the geographic type", dir({{2050, 0, 1, 0}, {2048, 0, 1, 4326}}), 4326},
           {"projected type last", dir({{1024, 0, 1, 1}, {3072, 0, 1, 32633}}), 32633},
           {"first of repeated keys", dir({{2048, 0, 1, 4269}, {2048, 0, 1, 4326}}), 4269},
           {"value as it stands, whatever the location", dir({{2048, 34736, 1, 3}}), 3},
           {"zero projected type", dir({{3072, 0, 1, 0}}), 0},
           {"no keys", dir({}), 0},
           {"empty directory", {}, 0},
           {"announced keys that are not there", dir({{1024, 0, 1, 1}}, 4000), 0},
           {"keys beyond the announced count are not read", dir({{1024, 0, 1, 1}, {2048, 0, 1, 4326}}, 1), 0},
           {"a cut key is not read", {1, 1, 0, 1, 2048, 0, 1}, 0},
       })
    EXPECT_EQ(FindGeoCode(c.directory), c.code) << c.what;
}

class LasGeoCodeTest : public LasImportTest {
 protected:
  // A node that stands for the geo-reference object.
  BaseObject* Ancestor() {
    if (!ancestor_) {
      hostctl::RegisterHostObjectType(kGeoReferenceObjectType, "geo reference");
      ancestor_ = BaseObject::Alloc(kGeoReferenceObjectType);
    }
    return ancestor_;
  }
  void TearDown() override {
    if (ancestor_) BaseObject::Free(ancestor_);
    LasImportTest::TearDown();
  }

 private:
  BaseObject* ancestor_ = nullptr;
};

TEST_F(LasGeoCodeTest, OnlyTheWgs84CodesBelowAGeoReferenceObjectAreKept) {
  struct Case {
    std::vector<lastest::GeoKey> keys;
    bool ancestor;
    UInt16 code;
  };
  for (const Case& c : std::vector<Case>{
           {{{3072, 0, 1, 32633}}, true, 1},
           {{{2048, 0, 1, 4326}}, false, 1},
           {{{2048, 0, 1, 4326}}, true, 4326},
           {{{2050, 0, 1, 6326}, {2048, 0, 1, 4269}}, true, 6326},
           {{{2048, 0, 1, 4269}}, true, 1},
           {{}, true, 1},
       }) {
    lastest::File file;
    file.geoKeys = c.keys;
    file.points = {At(1, 2, 3)};
    ReadOptions options;
    options.ancestor = c.ancestor ? Ancestor() : nullptr;
    EXPECT_EQ(Result(WriteFile("geo.las", file), options).settings.geoCode, c.code)
        << "first key " << (c.keys.empty() ? 0 : c.keys[0].value) << ", ancestor " << c.ancestor;
  }
}

TEST_F(LasGeoCodeTest, AFileWithoutPointsGivesNothingButItsCode) {
  lastest::File file;
  file.geoKeys = {{2048, 0, 1, 4269}};
  const Result result(WriteFile("empty.las", file));
  EXPECT_FALSE(result.Returned());
  EXPECT_EQ(result.settings.geoCode, 4269);
}

// ---- status bar ----

TEST_F(LasImportTest, ProgressShowsEvery2048RecordsWhenThePercentageChanges) {
  lastest::File file;
  for (int i = 0; i < 5000; ++i)
    file.points.push_back(At(i, 0, 0));
  const std::filesystem::path path = WriteFile("progress.las", file);
  hostctl::ClearConsole();
  const Result result(path);
  std::vector<std::string> texts;
  std::vector<Int32> bars;
  for (const hostctl::ConsoleEvent& e : hostctl::Events()) {
    if (e.kind == hostctl::ConsoleEvent::Kind::StatusText) texts.push_back(e.text);
    if (e.kind == hostctl::ConsoleEvent::Kind::StatusBar) bars.push_back(e.value);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Loading : 2048 of 5000", "Loading : 4096 of 5000"}));
  EXPECT_EQ(bars, (std::vector<Int32>{40, 81}));
  ASSERT_FALSE(hostctl::Events().empty());
  EXPECT_EQ(hostctl::Events().back().kind, hostctl::ConsoleEvent::Kind::StatusClear);
}

// ---- files the reader cannot take ----

TEST_F(LasImportTest, NoPathMissingOrForeignFilesGiveNothing) {
  Int32 count = -1;
  LayerSettings settings;
  UInt16 lo = 0, hi = 0;
  Bool colour = true;
  EXPECT_EQ(LoadLasFile(nullptr, nullptr, count, 1.0, settings, 10, 1, lo, hi, colour), nullptr);
  EXPECT_FALSE(Result(scratch_ / "missing.las").Returned());
  EXPECT_FALSE(Result(scratch_.Path()).Returned()) << "a folder";
  std::ofstream(scratch_ / "text.las") << "1 2 3\n";
  EXPECT_FALSE(Result(scratch_ / "text.las").Returned());
  std::ofstream(scratch_ / "empty.las");
  EXPECT_FALSE(Result(scratch_ / "empty.las").Returned());
}

TEST_F(LasImportTest, AFailedRecordAllocationGivesNothing) {
  lastest::File file;
  file.points = TenPoints();
  const std::filesystem::path path = WriteFile("ten.las", file);
  // The reader's buffer is the first host block, the records the second.
  hostctl::FailAllocations(1);
  EXPECT_FALSE(Result(path).Returned());
  hostctl::ClearAllocationFailures();
  hostctl::FailAllocations(0);
  EXPECT_FALSE(Result(path).Returned());
}

// A header count far beyond the file's bytes would ask for hundreds of gigabytes if the array were
// sized by it; the reader sizes it by what the file holds and keeps the points that are there. (A
// compressed file has no end mark of its own: the library decodes what follows its last chunk until
// that fails, so a point or two may follow the real ones.)
TEST_F(LasImportTest, AHeaderCountBeyondTheFileDoesNotSizeTheArray) {
  for (const bool compressed : {false, true}) {
    lastest::File file;
    file.compressed = compressed;
    file.points = TenPoints();
    const std::filesystem::path path = WriteFile(compressed ? "lying.laz" : "lying.las", file);
    const std::uint32_t huge = 0xFFFFFFF0u;
    lastest::Patch(path, 107, &huge, sizeof huge);
    const Result result(path);
    ASSERT_TRUE(result.Returned()) << compressed;
    if (compressed) {
      ASSERT_GE(result.count, 10);
      EXPECT_LT(result.count, 100);
    } else {
      EXPECT_EQ(result.count, 10);
    }
    for (Int32 i = 0; i < 10; ++i)
      EXPECT_NEAR(result[i].x, 0.01 * i, 1e-12) << compressed;
  }
}

TEST_F(LasImportTest, AVariableLengthRecordCountBeyondThePointDataIsCorrected) {
  lastest::File file;
  file.geoKeys = {{3072, 0, 1, 32633}};
  file.points = TenPoints();
  const std::filesystem::path path = WriteFile("vlrs.las", file);
  const std::uint32_t garbage = 1069128089u;
  lastest::Patch(path, 100, &garbage, sizeof garbage);
  ReadOptions options;
  const Result result(path, options);
  ASSERT_TRUE(result.Returned());
  EXPECT_EQ(result.count, 10);
}

// A cut uncompressed file gives its whole records; a cut compressed one has lost its chunk table and
// is read chunk after chunk up to the cut.
TEST_F(LasImportTest, ACutFileGivesThePointsBeforeTheCut) {
  for (const bool compressed : {false, true}) {
    lastest::File file;
    file.compressed = compressed;
    for (int i = 0; i < 3000; ++i)
      file.points.push_back(At(i, i % 7, i % 13));
    const std::filesystem::path path = WriteFile(compressed ? "cut.laz" : "cut.las", file);
    const auto size = std::filesystem::file_size(path);
    lastest::Truncate(path, size / 2);
    const Result result(path);
    ASSERT_TRUE(result.Returned()) << compressed;
    if (compressed) {
      EXPECT_GT(result.count, 100);
      EXPECT_LT(result.count, 3000);
    } else {
      EXPECT_EQ(result.count, static_cast<Int32>((size / 2 - 227) / 34));
    }
    for (Int32 i = 0; i < result.count; ++i)
      ASSERT_NEAR(result[i].x, i * 0.01, 1e-9) << compressed;
  }
}

// ---- damaged headers and chunk tables (found by fuzzing) ----

template <typename T>
T ReadAt(const std::filesystem::path& path, std::uint64_t position) {
  T value{};
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(position));
  in.read(reinterpret_cast<char*>(&value), sizeof value);
  return value;
}

// A header size below the format's own made the library size its extra header bytes by a negative
// difference (an allocation of 4 GB), and point data said to start beyond the file made it allocate
// the bytes up to there; such headers, and point data that starts inside the header, are refused.
TEST_F(LasImportTest, HeadersSmallerThanTheFormatsAreRefused) {
  struct Case {
    const char* what;
    std::uint64_t position;
    std::uint32_t value;
    std::size_t bytes;
  };
  for (const Case& c : std::vector<Case>{{"header size 0", 94, 0, 2},
                                         {"header size 226", 94, 226, 2},
                                         {"point data inside the header", 96, 100, 4},
                                         {"point data beyond the file", 96, 1279345744, 4}}) {
    lastest::File file;
    file.points = TenPoints();
    const std::filesystem::path path = WriteFile("small.las", file);
    lastest::Patch(path, c.position, &c.value, c.bytes);
    EXPECT_FALSE(Result(path).Returned()) << c.what;
  }
  lastest::File extended;
  extended.pointFormat = 6;
  extended.points = TenPoints();
  const std::filesystem::path path = WriteFile("extended.las", extended);
  const std::uint16_t versionTwoSize = 227;
  lastest::Patch(path, 94, &versionTwoSize, sizeof versionTwoSize);
  EXPECT_FALSE(Result(path).Returned()) << "a LAS 1.4 header of 227 bytes";
}

// Records shorter than their point format had the library read every point out of the wrong bytes;
// point formats it does not know it refused only after allocating for them, and leaked that. Both are
// refused before the library opens the file.
TEST_F(LasImportTest, RecordsShorterThanTheirFormatAndUnknownFormatsAreRefused) {
  struct Case {
    const char* what;
    std::uint8_t format;
    bool compressed;
    std::uint64_t position;  // 104: the point format, 105: the record length
    std::uint16_t value;
    std::size_t bytes;
  };
  for (const Case& c : std::vector<Case>{{"format 0 in records of 10 bytes", 0, false, 105, 10, 2},
                                         {"format 3 in records of 33 bytes", 3, false, 105, 33, 2},
                                         {"format 6 in records of 20 bytes", 6, false, 105, 20, 2},
                                         {"format 7 compressed in records of 30 bytes", 7, true, 105, 30, 2},
                                         {"format 11", 6, false, 104, 11, 1},
                                         {"format 63", 6, false, 104, 63, 1},
                                         {"format 11 compressed", 6, true, 104, 0x80 | 11, 1}}) {
    lastest::File file;
    file.pointFormat = c.format;
    file.compressed = c.compressed;
    file.points = TenPoints();
    const std::filesystem::path path = WriteFile(c.compressed ? "format.laz" : "format.las", file);
    lastest::Patch(path, c.position, &c.value, c.bytes);
    EXPECT_FALSE(Result(path).Returned()) << c.what;
  }
  // Extra bytes after the format's own are no fault.
  lastest::File file;
  file.pointFormat = 0;
  file.points = TenPoints();
  const std::filesystem::path path = WriteFile("longer.las", file);
  lastest::Truncate(path, 227);
  std::ofstream(path, std::ios::binary | std::ios::app)
      << std::string(10 * 24, '\0');  // ten records of 24 bytes at zero
  const std::uint16_t longer = 24;
  lastest::Patch(path, 105, &longer, sizeof longer);
  const Result result(path);
  ASSERT_TRUE(result.Returned());
  EXPECT_EQ(result.count, 10);
}

// The parallel decode seeks to chunks through the chunk table; the library seeks past the chunks its
// table lists by decoding every point before the target, and decodes on after a failed read with a
// broken decoder. A table of no chunks and a few garbage bytes in the first chunk (found by fuzzing)
// ended in a division by zero. A table of fixed chunks that does not list as many as the points need
// is not used: the chunks are read in order, up to the damage.
TEST_F(LasImportTest, AChunkTableOfTooFewOrTooManyChunksIsNotUsedForSeeking) {
  lastest::File file;
  file.pointFormat = 1;
  file.compressed = true;
  file.chunkSize = 50000;
  // Points that do not compress to nothing, so that the file can back the parallel decode's records.
  for (std::int64_t i = 0; i < 120000; ++i)
    file.points.push_back(At(static_cast<double>(i), static_cast<double>(i * 7919 % 100003),
                             static_cast<double>(i * 104729 % 65521)));
  const std::filesystem::path original = WriteFile("three-chunks.laz", file);
  const std::uint32_t pointData = ReadAt<std::uint32_t>(original, 96);
  const auto table = static_cast<std::uint64_t>(ReadAt<std::int64_t>(original, pointData));
  ASSERT_EQ(ReadAt<std::uint32_t>(original, table + 4), 3u);
  const std::uint64_t garbage = 0x0123456789ABCDEFu;
  for (const std::uint32_t listed : {0u, 1u, 2u, 4u}) {
    for (const bool damaged : {false, true}) {
      const std::filesystem::path path = scratch_ / "damaged.laz";
      std::filesystem::copy_file(original, path, std::filesystem::copy_options::overwrite_existing);
      lastest::Patch(path, table + 4, &listed, sizeof listed);
      if (damaged) lastest::Patch(path, pointData + (table - pointData) / 5, &garbage, sizeof garbage);
      const Result result(path);
      ASSERT_TRUE(result.Returned()) << listed;
      if (damaged) {
        EXPECT_LT(result.count, 50000) << listed;
      } else {
        ASSERT_EQ(result.count, 120000) << listed;
        EXPECT_NEAR(result[119999].x, 1199.99, 1e-9) << listed;
      }
    }
  }
}

// A compressed file in chunks of varying size (here a cloud-optimised one) whose chunk table position
// is garbage made the library read through a null table; it is refused.
TEST_F(LasImportTest, ChunksOfVaryingSizeWithoutTheirTableAreRefused) {
  const std::filesystem::path path = scratch_ / "copc.laz";
  std::filesystem::copy_file(testpaths::ExternalFile("laspy/simple.copc.laz"), path);
  const std::uint32_t pointData = ReadAt<std::uint32_t>(path, 96);
  for (const std::int64_t garbage :
       {std::int64_t{12345}, std::int64_t{-1}, std::int64_t{1} << 40, static_cast<std::int64_t>(pointData)}) {
    lastest::Patch(path, pointData, &garbage, sizeof garbage);
    EXPECT_FALSE(Result(path).Returned()) << garbage;
  }
}

// A chunk table the file cannot back (garbage position, version or chunk count) would have the
// library size its table by it; the chunks of a fixed size are then read one after the other.
TEST_F(LasImportTest, FixedChunksWithAGarbageTableAreReadInOrder) {
  lastest::File file;
  file.compressed = true;
  file.chunkSize = 100;
  for (int i = 0; i < 1000; ++i)
    file.points.push_back(At(i, i % 7, i % 13));
  const std::filesystem::path original = WriteFile("chunks.laz", file);
  const std::uint32_t pointData = ReadAt<std::uint32_t>(original, 96);
  const auto table = ReadAt<std::int64_t>(original, pointData);
  struct Case {
    const char* what;
    std::uint64_t position;
    std::int64_t value;
    std::size_t bytes;
  };
  for (const Case& c :
       std::vector<Case>{{"table position beyond the file", pointData, std::int64_t{1} << 40, 8},
                         {"table position inside the header", pointData, 100, 8},
                         {"table version 7", static_cast<std::uint64_t>(table), 7, 4},
                         {"4 billion chunks", static_cast<std::uint64_t>(table) + 4, 0xFFFFFFFF, 4}}) {
    const std::filesystem::path path = scratch_ / "damaged.laz";
    std::filesystem::copy_file(original, path, std::filesystem::copy_options::overwrite_existing);
    lastest::Patch(path, c.position, &c.value, c.bytes);
    for (const LasDecode decode : {LasDecode::kChunksWherePossible, LasDecode::kSequential}) {
      ReadOptions options;
      options.decode = decode;
      const Result result(path, options);
      ASSERT_TRUE(result.Returned()) << c.what;
      ASSERT_EQ(result.count, 1000) << c.what;
      for (Int32 i = 0; i < result.count; ++i)
        ASSERT_NEAR(result[i].x, i * 0.01, 1e-9) << c.what;
    }
  }
}

// A file compressed in layers: 300 points of format 7 in chunks of 100, whose scan direction, class,
// intensity and colour change from point to point, so that every layer read has bytes.
lastest::File LayeredFile() {
  lastest::File file;
  file.pointFormat = 7;
  file.compressed = true;
  file.chunkSize = 100;
  for (int i = 0; i < 300; ++i) {
    lastest::Point p = At(i, i % 7, i % 13);
    p.classification = static_cast<std::uint8_t>(i % 5);
    p.scanDirection = i % 2 == 0;
    p.intensity = static_cast<std::uint16_t>(i * 37);
    p.r = static_cast<std::uint16_t>(i);
    file.points.push_back(p);
  }
  return file;
}

// A chunk of that file: its first point (36 bytes), the point count, the byte sizes of its ten layers
// (nine of the point: returns and XY, Z, classes, flags, intensity, ...; one of the colour), then the
// layers. Chunk 0 starts after the table's position.
struct LayeredChunk {
  static constexpr int kLayers = 10;
  std::uint64_t count = 0;  // position of the point count
  std::array<std::uint32_t, kLayers> sizes{};

  std::uint64_t LayerSize(int layer) const { return sizes[static_cast<std::size_t>(layer)]; }
  std::uint64_t LayerStart(int layer) const {
    std::uint64_t at = count + 4 + 4 * kLayers;
    for (int i = 0; i < layer; ++i)
      at += LayerSize(i);
    return at;
  }
};

LayeredChunk FindLayeredChunk(const std::filesystem::path& path, int index) {
  LayeredChunk chunk;
  std::uint64_t start = ReadAt<std::uint32_t>(path, 96) + 8;
  for (int c = 0; c <= index; ++c) {
    chunk.count = start + 36;
    for (int i = 0; i < LayeredChunk::kLayers; ++i)
      chunk.sizes[static_cast<std::size_t>(i)] = ReadAt<std::uint32_t>(path, chunk.count + 4 + 4 * i);
    start = chunk.LayerStart(LayeredChunk::kLayers);
  }
  return chunk;
}

// The compression record counts its items, and the library reads that many from the file without
// looking at the record's length: a count of 258 in a record of two items (found by fuzzing) had it
// read items out of the points and on past the file's end, and on that error it freed a pointer it
// had never set. A record whose length does not fit its count is refused.
TEST_F(LasImportTest, ACompressionRecordWhoseItemsDoNotFitItsLengthIsRefused) {
  const std::filesystem::path original = WriteFile("layered.laz", LayeredFile());
  // The compression record is the only one; its 34-byte head ends with the item count.
  const std::uint64_t itemCount = ReadAt<std::uint16_t>(original, 94) + 54 + 32;
  ASSERT_EQ(ReadAt<std::uint16_t>(original, itemCount), 2u);
  for (const std::uint16_t count : {std::uint16_t{65535}, std::uint16_t{1}, std::uint16_t{3}}) {
    const std::filesystem::path path = scratch_ / "damaged.laz";
    std::filesystem::copy_file(original, path, std::filesystem::copy_options::overwrite_existing);
    lastest::Patch(path, itemCount, &count, sizeof count);
    EXPECT_FALSE(Result(path).Returned()) << count;
  }
}

// A chunk of a file compressed in layers heads its layers with their byte sizes, and the library
// allocates each at that size before reading it (a 2 GB allocation for a garbage size); a chunk whose
// layers run past the end of the file ends the read with the points before it.
TEST_F(LasImportTest, LayersLargerThanTheFileEndTheReadBeforeTheirChunk) {
  const std::filesystem::path path = WriteFile("layered.laz", LayeredFile());
  {
    const Result whole(path);
    ASSERT_EQ(whole.count, 300);
  }
  const LayeredChunk chunk1 = FindLayeredChunk(path, 1);
  ASSERT_EQ(ReadAt<std::uint32_t>(path, chunk1.count), 100u);
  const std::uint32_t huge = 2323664882u;
  lastest::Patch(path, chunk1.count + 4 + 4, &huge, sizeof huge);
  for (const LasDecode decode : {LasDecode::kChunksWherePossible, LasDecode::kSequential}) {
    ReadOptions options;
    options.decode = decode;
    const Result result(path, options);
    ASSERT_TRUE(result.Returned());
    EXPECT_EQ(result.count, 100);
  }
}

// A layer's decoder takes its starting value from the layer's first four bytes; the library does not
// check it, and a layer of 0xFF bytes sent it reading far past its symbol tables (found by fuzzing, in
// the flags layer). Such a chunk ends the read with the points before it.
TEST_F(LasImportTest, ALayerNoDecoderCanStartOnEndsTheReadBeforeItsChunk) {
  const std::filesystem::path original = WriteFile("layered.laz", LayeredFile());
  struct Case {
    const char* layer;
    int index;
  };
  for (const Case& c :
       std::vector<Case>{{"flags", 3}, {"returns and XY", 0}, {"intensity", 4}, {"colour", 9}}) {
    for (const int damaged : {0, 1}) {
      const std::filesystem::path path = scratch_ / "damaged.laz";
      std::filesystem::copy_file(original, path, std::filesystem::copy_options::overwrite_existing);
      const LayeredChunk chunk = FindLayeredChunk(path, damaged);
      ASSERT_GE(chunk.LayerSize(c.index), 4u) << c.layer;
      const std::vector<char> ff(chunk.LayerSize(c.index), '\xFF');
      lastest::Patch(path, chunk.LayerStart(c.index), ff.data(), ff.size());
      for (const LasDecode decode : {LasDecode::kChunksWherePossible, LasDecode::kSequential}) {
        ReadOptions options;
        options.decode = decode;
        const Result result(path, options);
        ASSERT_TRUE(result.Returned()) << c.layer;
        ASSERT_EQ(result.count, 100 * damaged) << c.layer << " in chunk " << damaged;
        for (Int32 i = 0; i < result.count; ++i)
          ASSERT_NEAR(result[i].x, i * 0.01, 1e-9) << c.layer;
      }
    }
  }
}

// A chunk table that does not list the chunks the file holds (here a count of 16,640 where there are
// 65) left the library reading chunk heads out of the table's bytes, with gigabytes of layers; a file
// of chunks of varying size is refused then, and a file of chunks of a fixed size is read in order.
TEST_F(LasImportTest, AChunkTableThatDoesNotListTheChunksIsNotTrusted) {
  const std::filesystem::path copc = scratch_ / "copc.laz";
  std::filesystem::copy_file(testpaths::ExternalFile("laspy/simple.copc.laz"), copc);
  const auto copcTable = ReadAt<std::int64_t>(copc, ReadAt<std::uint32_t>(copc, 96));
  const std::uint32_t tooMany = 16640;
  lastest::Patch(copc, static_cast<std::uint64_t>(copcTable) + 4, &tooMany, sizeof tooMany);
  EXPECT_FALSE(Result(copc).Returned());

  lastest::File file;
  file.pointFormat = 6;
  file.compressed = true;
  file.chunkSize = 50;
  for (int i = 0; i < 500; ++i)
    file.points.push_back(At(i, 0, 0));
  const std::filesystem::path fixed = WriteFile("fixed.laz", file);
  const auto fixedTable = ReadAt<std::int64_t>(fixed, ReadAt<std::uint32_t>(fixed, 96));
  lastest::Patch(fixed, static_cast<std::uint64_t>(fixedTable) + 4, &tooMany, sizeof tooMany);
  for (const LasDecode decode : {LasDecode::kChunksWherePossible, LasDecode::kSequential}) {
    ReadOptions options;
    options.decode = decode;
    const Result result(fixed, options);
    ASSERT_EQ(result.count, 500);
    EXPECT_NEAR(result[499].x, 4.99, 1e-9);
  }
}

}  // namespace
