// Writing LAS and LAZ files: the header, the coordinates with their automatic scale and offset, the
// colours, the points left out and their corner points, and failures that must leave nothing behind.
// The files are read back with LASzip, with the plug-in's own importer and with independent decoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "c4d.h"
#include "export/creation_date.h"
#include "export/las_file_writer.h"
#include "export/las_quantization.h"
#include "file_size_limit.h"
#include "independent_decoder.h"
#include "las_load.h"
#include "las_read_back.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;
using lastest::Read;
using lastest::ReadBack;
using lastest::ReadPoint;

// The points of a test: host positions, sRGB colours and optional size factors.
struct Cloud {
  // Index i of positions, colours and sizes describes one point; Add keeps the three vectors the
  // same length, which Save relies on when it passes one count for all of them.
  std::vector<Vector> positions;
  std::vector<Vector32> colours;
  std::vector<Float32> sizes;
  // The box handed to the writer: FitBox sets it to the points, some tests set it by hand, and the
  // corner points written for left-out points take these values.
  Vector boxMin, boxMax;

  // The defaults give a visible point (size 1) in a colour that is not black, so a point added
  // without arguments is always written.
  void Add(const Vector& p, const Vector32& c = Vector32(0.5f, 0.25f, 1.0f), Float32 size = 1.0f) {
    positions.push_back(p);
    colours.push_back(c);
    sizes.push_back(size);
  }
  // The box of the positions.
  void FitBox() {
    // positions must not be empty, since front() seeds both corners before the loop widens them.
    boxMin = boxMax = positions.front();
    for (const Vector& p : positions)
      for (int a = 0; a < 3; ++a) {
        boxMin[a] = std::min(boxMin[a], p[a]);
        boxMax[a] = std::max(boxMax[a], p[a]);
      }
  }
  // With withSizes false the writer gets no size factors; the tests below show that then no point
  // is left out and no corner point is written. Year 2024 and day 61 are what the header tests
  // expect to read back.
  Bool Save(const fs::path& path, LasCompressor compressor, Bool withSizes = true) const {
    return SaveLasFile(path.c_str(), static_cast<Int32>(compressor), positions.data(), colours.data(),
                       withSizes ? sizes.data() : nullptr, static_cast<Int>(positions.size()), boxMin, boxMax,
                       2024, 61);
  }
};

// Three points whose fitted box is x -4.25 to 12.5, y -3 to 2, z 0.001 to 7.125, small enough for
// the degree-like scale of 0.0000001 on x and the file's y.
Cloud SmallCloud() {
  Cloud cloud;
  cloud.Add(Vector(1, 2, 3), Vector32(1, 0, 0.5f));
  cloud.Add(Vector(-4.25, 0.5, 7.125), Vector32(0, 1, 0.25f));
  cloud.Add(Vector(12.5, -3, 0.001), Vector32(0.999f, 0.0f, 1.0f));
  cloud.FitBox();
  return cloud;
}

// Each TEST_P below runs twice, once writing plain LAS and once LAZ, through the instantiation at
// the end of the file.
class LasWriterTest : public ::testing::TestWithParam<LasCompressor> {
 protected:
  Bool Compressed() const { return GetParam() == LasCompressor::kLaz; }
  fs::path Target() const { return scratch_ / (Compressed() ? "cloud.laz" : "cloud.las"); }

  // A folder for the test's files; the tests list its entries to prove that failures leave nothing
  // behind, so they expect it to start empty.
  testpaths::ScratchDir scratch_;
};

// Only names are collected, in the iterator's order; the tests compare such lists only when they
// are empty or hold a single name, so that order never matters.
std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

// 2024 and 2000 are leap years (31 + 29 + 1 = 61 for 1 March), 2023 and 1900 are not (60), the
// century rule excluding 1900.
TEST(LasCreationDate, CountsTheDaysOfTheYearWithLeapDays) {
  struct Case {
    Int32 year, month, day, expected;
  };
  const Case cases[] = {{2024, 3, 1, 61}, {2023, 3, 1, 60},    {2000, 3, 1, 61},    {1900, 3, 1, 60},
                        {2024, 1, 1, 1},  {2024, 12, 31, 366}, {2023, 12, 31, 365}, {2024, 2, 29, 60}};
  for (const Case& c : cases)
    EXPECT_EQ(DayOfYear(c.year, c.month, c.day), c.expected) << c.year << "-" << c.month << "-" << c.day;
}

TEST(LasQuantization, RoundsHalfAwayFromTheOffset) {
  struct Case {
    Float value, scale, offset;
    Int32 expected;
  };
  const Case cases[] = {{2.5, 1, 0, 3},        {-2.5, 1, 0, -3},
                        {2.49, 1, 0, 2},       {-2.49, 1, 0, -2},
                        {7.5, 1, 10, -3},      {12.5, 1, 10, 3},
                        {10, 1, 10, 0},        {0.375, 0.25, 0, 2},
                        {-0.375, 0.25, 0, -2}, {1.0000001, 0.0000001, 0, 10000001}};
  for (const Case& c : cases)
    EXPECT_EQ(QuantizeLasCoordinate(c.value, {c.scale, c.offset}), c.expected) << c.value;
  // 250 at 0.0000001 is 2.5e9 steps, beyond the Int32 maximum 2147483647, so no value comes back;
  // NaN gives none either.
  EXPECT_FALSE(QuantizeLasCoordinate(250.0, {0.0000001, 0.0}));
  EXPECT_FALSE(QuantizeLasCoordinate(std::nan(""), {0.01, 0.0}));
  // 21474836.47 at 0.01 is exactly 2147483647, the largest step that still fits.
  EXPECT_EQ(QuantizeLasCoordinate(21474836.47, {0.01, 0.0}), 2147483647);
}

// Offsets are centres cut to 100000: x 7650000 to 7750000 has centre 7700000, z 10 to 250 has
// centre 130 and so offset 0, and a negative box gives -7700000 and -100000.
TEST(LasQuantization, ChoosesTheLibrarysAutomaticScaleAndOffset) {
  struct Case {
    Vector min, max;
    LasAxisScale x, y, z;
  };
  const Case cases[] = {
      // Geographic degrees: fine x and y, no offsets.
      {{-10, 40, -5}, {10, 50, 300}, {1e-7, 0}, {1e-7, 0}, {0.01, 0}},
      {{-200, -214, 0}, {-100, -100, 1}, {1e-7, 0}, {1e-7, 0}, {0.01, 0}},
      // From 360 on: centimetres with offsets at the centre cut to 100000.
      {{0, 0, 0}, {360, 10, 1}, {0.01, 0}, {0.01, 0}, {0.01, 0}},
      {{7650000, 1190000, 10}, {7750000, 1210000, 250}, {0.01, 7700000}, {0.01, 1200000}, {0.01, 0}},
      {{-7750000, -150000, -10}, {-7650000, -50000, 0}, {0.01, -7700000}, {0.01, -100000}, {0.01, 0}},
  };
  for (const Case& c : cases) {
    // The choice is an optional; the next test shows it is empty for a box with infinite or NaN
    // corners.
    const std::optional<LasQuantization> q = ChooseLasQuantization(c.min, c.max);
    ASSERT_TRUE(q);
    const LasAxisScale expected[3] = {c.x, c.y, c.z};
    for (int a = 0; a < 3; ++a) {
      EXPECT_DOUBLE_EQ((*q)[a].scale, expected[a].scale) << c.max.x << " axis " << a;
      EXPECT_DOUBLE_EQ((*q)[a].offset, expected[a].offset) << c.max.x << " axis " << a;
    }
  }
}

TEST(LasQuantization, MovesTheOffsetOrCoarsensTheScaleWhereTheBoxWouldNotFit) {
  // Degrees beyond 214.7 do not fit at 0.0000001 from offset 0: the offset moves to the centre.
  std::optional<LasQuantization> q = ChooseLasQuantization({250, 10, 0}, {251, 11, 1});
  ASSERT_TRUE(q);
  // x from 250 to 251 at 0.0000001 would need up to 2.51e9 steps from 0; with the offset at 251
  // the box spans only -1e7 to 0 steps.
  EXPECT_DOUBLE_EQ((*q)[0].scale, 1e-7);
  EXPECT_DOUBLE_EQ((*q)[0].offset, 251.0);
  EXPECT_DOUBLE_EQ((*q)[1].offset, 0.0) << "an axis that fits keeps the library's choice";
  // 60000 km in centimetres needs 6e9 steps: the scale becomes 0.1.
  q = ChooseLasQuantization({-3e7, 0, 0}, {3e7, 1000, 1e12});
  ASSERT_TRUE(q);
  // A 6e7 span at 0.1 is 6e8 steps, which fits, while at 0.01 it would be 6e9.
  EXPECT_DOUBLE_EQ((*q)[0].scale, 0.1);
  EXPECT_TRUE(QuantizeLasCoordinate(-3e7, (*q)[0]) && QuantizeLasCoordinate(3e7, (*q)[0]));
  // For z only the result is checked: both ends of 0 to 1e12 must quantise under whatever scale
  // and offset were chosen.
  EXPECT_TRUE(QuantizeLasCoordinate(0.0, (*q)[2]) && QuantizeLasCoordinate(1e12, (*q)[2]));
  // A geographic box with heights far from 0.
  q = ChooseLasQuantization({1, 1, 5e7}, {2, 2, 5e7 + 10});
  ASSERT_TRUE(q);
  // 5e7 at 0.01 from offset 0 is 5e9 steps, too many, so with the scale kept at 0.01 the top of
  // the box can only quantise if the offset moved.
  EXPECT_DOUBLE_EQ((*q)[2].scale, 0.01);
  EXPECT_TRUE(QuantizeLasCoordinate(5e7 + 10, (*q)[2]));
  // A corner that is infinite or NaN yields no quantisation at all.
  EXPECT_FALSE(ChooseLasQuantization({0, 0, 0}, {INFINITY, 1, 1}));
  EXPECT_FALSE(ChooseLasQuantization({0, 0, std::nan("")}, {1, 1, 1}));
}

TEST(LazWriter, CompressesInChunksOf50000Points) {
  const testpaths::ScratchDir scratch;
  const fs::path target = scratch / "cloud.laz";
  ASSERT_TRUE(SmallCloud().Save(target, LasCompressor::kLaz));
  // The compressor record follows the 227-byte header: 54 bytes of record header, then compressor,
  // coder, version (4 bytes), options and the chunk size.
  std::ifstream raw(target, std::ios::binary);
  // After 2 reserved bytes the record header holds the 16-byte user ID; the array is zero-filled
  // so EXPECT_STREQ sees a terminated string.
  raw.seekg(227 + 2);
  char user[16] = {};
  raw.read(user, 16);
  EXPECT_STREQ(user, "laszip encoded");
  // 54 bytes of record header plus 2 (compressor) + 2 (coder) + 4 (version) + 4 (options) = 12
  // bytes reach the chunk size.
  raw.seekg(227 + 54 + 12);
  UInt32 chunkSize = 0;
  raw.read(reinterpret_cast<char*>(&chunkSize), 4);
  EXPECT_EQ(chunkSize, 50000u);
}

TEST_P(LasWriterTest, WritesTheHeaderAsTabled) {
  Cloud cloud = SmallCloud();
  // Moving the minimum by 0.123456789 shows that the header stores the given minimum as it is, not
  // snapped to the scale's steps.
  cloud.boxMin = Vector(-4.25, -3.0, 0.001) - Vector(0.123456789);
  ASSERT_TRUE(cloud.Save(Target(), GetParam()));
  const std::optional<ReadBack> back = Read(Target());
  ASSERT_TRUE(back);
  const laszip_header_struct& h = back->header;
  std::ifstream raw(Target(), std::ios::binary);
  char signature[4] = {};
  raw.read(signature, 4);
  EXPECT_EQ(std::string(signature, 4), "LASF");
  EXPECT_EQ(back->compressed, Compressed());
  EXPECT_EQ(h.file_source_ID, 1);
  EXPECT_EQ(h.global_encoding, 0);
  EXPECT_EQ(h.project_ID_GUID_data_1, 0u);
  EXPECT_EQ(h.version_major, 1);
  EXPECT_EQ(h.version_minor, 2);
  EXPECT_EQ(back->systemIdentifier, "Sparvo by Halcyra");
  EXPECT_EQ(back->generatingSoftware, "From Cinema4D using Sparvo");
  EXPECT_EQ(h.file_creation_day, 61);
  EXPECT_EQ(h.file_creation_year, 2024);
  EXPECT_EQ(h.header_size, 227);
  // Only plain LAS has a known layout: LAZ adds its compressor record, which moves the point data
  // and the record count. For LAS the file is 227 + 3 × 26 = 305 bytes, 26 being format 2's record
  // with RGB.
  if (!Compressed()) {
    EXPECT_EQ(h.offset_to_point_data, 227u);
    EXPECT_EQ(h.number_of_variable_length_records, 0u);
    EXPECT_EQ(fs::file_size(Target()), 227u + 3u * 26u);
  }
  EXPECT_EQ(h.point_data_format, 2);
  EXPECT_EQ(h.point_data_record_length, 26);
  EXPECT_EQ(h.number_of_point_records, 3u);
  // Box in file axes (host x, z, y), as given: the minimum is not rounded to the scale.
  EXPECT_EQ(h.min_x, -4.25 - 0.123456789);
  EXPECT_EQ(h.min_y, 0.001 - 0.123456789);
  EXPECT_EQ(h.min_z, -3.0 - 0.123456789);
  EXPECT_EQ(h.max_x, 12.5);
  EXPECT_EQ(h.max_y, 7.125);
  EXPECT_EQ(h.max_z, 2.0);
  // The file's x spans about -4.37 to 12.5 and y (host z) about -0.12 to 7.125, so both get the
  // degree scale; z gets 0.01.
  EXPECT_EQ(h.x_scale_factor, 0.0000001);
  EXPECT_EQ(h.y_scale_factor, 0.0000001);
  EXPECT_EQ(h.z_scale_factor, 0.01);
  EXPECT_EQ(h.x_offset, 0.0);
  EXPECT_EQ(h.y_offset, 0.0);
  EXPECT_EQ(h.z_offset, 0.0);
}

// Colours are scaled to 65535 and truncated, not rounded: 0.999 × 65535 = 65469.465 gives 65469
// and 0.5 gives 32767 from 32767.5; 1.5 and -0.5 are clamped to 65535 and 0.
TEST_P(LasWriterTest, SwapsTheHostsYAndZAndTruncatesColours) {
  Cloud cloud;
  cloud.Add(Vector(1, 2, 3), Vector32(0.999f, 1.0f, 0.0f));
  cloud.Add(Vector(0, 0, 0), Vector32(1.5f, -0.5f, 0.5f));
  cloud.FitBox();
  ASSERT_TRUE(cloud.Save(Target(), GetParam()));
  const std::optional<ReadBack> back = Read(Target());
  ASSERT_TRUE(back);
  ASSERT_EQ(back->points.size(), 2u);
  const ReadPoint& p = back->points[0];
  // The box 0 to 1 by 0 to 3 by 0 to 2 keeps offsets 0, so host x 1 is 1 / 0.0000001 = 10000000
  // steps.
  EXPECT_EQ(p.X, 10000000);  // x 1 at 0.0000001
  EXPECT_EQ(p.Y, 30000000);  // y is the host's z
  EXPECT_EQ(p.Z, 200);       // z is the host's y, at 0.01
  EXPECT_EQ(p.rgb[0], 65469);
  EXPECT_EQ(p.rgb[1], 65535);
  EXPECT_EQ(p.rgb[2], 0);
  EXPECT_EQ(back->points[1].rgb[0], 65535) << "colours are limited to 0 to 1";
  EXPECT_EQ(back->points[1].rgb[1], 0);
  EXPECT_EQ(back->points[1].rgb[2], 32767);
  EXPECT_FALSE(p.synthetic);
}

// x lies between 7700000 and about 7702662 and host z between about 1233172 and 1234567, so the
// offsets are the centres cut to 100000: 7700000 and 1200000.
TEST_P(LasWriterTest, UtmSizedCoordinatesRoundTripWithinHalfAStep) {
  Cloud cloud;
  for (int i = 0; i < 200; ++i)
    cloud.Add(Vector(7700000.0 + i * 13.37777, 250.0 + i * 0.031, 1234567.0 - i * 7.0123));
  cloud.FitBox();
  ASSERT_TRUE(cloud.Save(Target(), GetParam()));
  const std::optional<ReadBack> back = Read(Target());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->header.x_scale_factor, 0.01);
  EXPECT_EQ(back->header.x_offset, 7700000.0);
  EXPECT_EQ(back->header.y_offset, 1200000.0);
  ASSERT_EQ(back->points.size(), cloud.positions.size());
  for (size_t i = 0; i < back->points.size(); ++i) {
    const Vector& p = cloud.positions[i];
    // Half a step at 0.01 is 0.005; the extra 1e-9 allows for floating-point error in scale times
    // integer plus offset.
    EXPECT_NEAR(back->FileX(back->points[i]), p.x, 0.005 + 1e-9) << i;
    EXPECT_NEAR(back->FileY(back->points[i]), p.z, 0.005 + 1e-9) << i;
    EXPECT_NEAR(back->FileZ(back->points[i]), p.y, 0.005 + 1e-9) << i;
  }
}

// Each axis is checked against half of whatever scale the header holds, so the test holds for any
// choice the writer makes, while a wrapped integer would be off by billions of steps.
TEST_P(LasWriterTest, CoordinatesBeyondTheAutomaticScaleDoNotWrapAround) {
  Cloud cloud;
  cloud.Add(Vector(250.5, 0, 10));     // degrees past 214.7
  cloud.Add(Vector(250.25, 1e8, 10));  // a height that 0.01 from offset 0 cannot hold
  cloud.Add(Vector(251, 5, 11));
  cloud.FitBox();
  ASSERT_TRUE(cloud.Save(Target(), GetParam()));
  const std::optional<ReadBack> back = Read(Target());
  ASSERT_TRUE(back);
  ASSERT_EQ(back->points.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const Vector& p = cloud.positions[i];
    EXPECT_NEAR(back->FileX(back->points[i]), p.x, back->header.x_scale_factor * 0.5 + 1e-9) << i;
    EXPECT_NEAR(back->FileY(back->points[i]), p.z, back->header.y_scale_factor * 0.5 + 1e-9) << i;
    EXPECT_NEAR(back->FileZ(back->points[i]), p.y, back->header.z_scale_factor * 0.5 + 1e-9) << i;
  }
}

TEST_P(LasWriterTest, HiddenPointsAreLeftOutAndTheBoxCornersFollow) {
  Cloud cloud;
  cloud.Add(Vector(1, 1, 1), Vector32(1, 1, 1), 1.0f);
  cloud.Add(Vector(2, 2, 2), Vector32(1, 1, 1), 0.0f);
  // Sizes 0 and 1e-11 hide points 2 and 4, leaving points 1 and 3 followed by the two corners: 4
  // records.
  cloud.Add(Vector(3, 3, 3), Vector32(1, 1, 1), 0.000001f);  // above the LAS threshold 1e-10
  cloud.Add(Vector(4, 4, 4), Vector32(1, 1, 1), 1e-11f);
  // The box is set by hand, wider than the points, so the corners can be told apart from any
  // written point.
  cloud.boxMin = Vector(-1, -2, -3);
  cloud.boxMax = Vector(10, 20, 30);
  ASSERT_TRUE(cloud.Save(Target(), GetParam()));
  const std::optional<ReadBack> back = Read(Target());
  ASSERT_TRUE(back);
  ASSERT_EQ(back->points.size(), 4u);
  EXPECT_EQ(back->header.number_of_point_records, 4u);
  EXPECT_DOUBLE_EQ(back->FileX(back->points[0]), 1.0);
  EXPECT_DOUBLE_EQ(back->FileX(back->points[1]), 3.0);
  const Vector corners[2] = {cloud.boxMin, cloud.boxMax};
  for (int c = 0; c < 2; ++c) {
    // The corners come last, minimum first, in file axes (host x, z, y), marked synthetic, with
    // class 0 and black colour.
    const ReadPoint& p = back->points[2 + c];
    EXPECT_NEAR(back->FileX(p), corners[c].x, 1e-6);
    EXPECT_NEAR(back->FileY(p), corners[c].z, 1e-6);
    EXPECT_NEAR(back->FileZ(p), corners[c].y, 1e-6);
    EXPECT_TRUE(p.synthetic);
    EXPECT_EQ(p.classification, 0);
    EXPECT_EQ(p.rgb[0] + p.rgb[1] + p.rgb[2], 0);
  }
  // Without hidden points (or without size factors) no corner points are written.
  cloud.sizes = {1, 1, 1, 1};
  ASSERT_TRUE(cloud.Save(Target(), GetParam()));
  EXPECT_EQ(Read(Target())->points.size(), 4u);
  cloud.sizes = {0, 0, 0, 0};
  // Zero sizes are not passed here, so all four points are written and none is synthetic.
  ASSERT_TRUE(cloud.Save(Target(), GetParam(), false));
  const std::optional<ReadBack> unsized = Read(Target());
  ASSERT_EQ(unsized->points.size(), 4u);
  for (const ReadPoint& p : unsized->points)
    EXPECT_FALSE(p.synthetic);
}

TEST_P(LasWriterTest, TheBoundsHoldEveryWrittenPoint) {
  Cloud cloud;
  cloud.Add(Vector(1, 1, 1));
  cloud.Add(Vector(5, -2, 9));
  // The NaN point is dropped, which also makes the writer append the two corners.
  cloud.Add(Vector(NAN, 0, 0));  // no number: left out like a hidden point
  cloud.boxMin = Vector(0, 0, 0);
  cloud.boxMax = Vector(2, 2, 2);
  ASSERT_TRUE(cloud.Save(Target(), GetParam()));
  const std::optional<ReadBack> back = Read(Target());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->points.size(), 4u) << "two points and the two corners";
  // The given box ends at 2, but point (5, -2, 9) lies outside it, so the header widens: max x 5,
  // max y 9 from host z, min z -2 from host y; min x keeps the given 0.
  EXPECT_EQ(back->header.max_x, 5.0);
  EXPECT_EQ(back->header.max_y, 9.0);
  EXPECT_EQ(back->header.min_z, -2.0);
  EXPECT_EQ(back->header.min_x, 0.0);
}

// A file of blocks learns which points it leaves out only as it writes them: the header's count and the
// corner points still hold whatever the last block hides, and a block that cannot be had leaves no file.
TEST_P(LasWriterTest, BlocksSetThePointCountAndCornersOnceTheLastIsWritten) {
  struct Case {
    const char* name;
    // Only point 6 is in the last block, so this size decides whether a point is left out at the
    // very end of writing.
    Float32 lastBlockSize;  // size factor of every point in the last block
    Int failingBlock;       // the source fails for this block; -1 never
    std::optional<UInt32> pointsInFile;
  };
  // Hiding the last block leaves 6 points plus 2 corners; a failing block must make the save fail.
  const Case cases[] = {
      {"all shown", 1.0f, -1, 7u},
      {"the last block hidden", 0.0f, -1, 6u + 2u},
      {"a block cannot be had", 1.0f, 2, std::nullopt},
  };
  constexpr Int kBlockPoints = 2;
  for (const Case& c : cases) {
    Cloud cloud;
    for (int i = 0; i < 7; ++i)
      cloud.Add(Vector(i, 2 * i, -i), Vector32(0.5f, 0.5f, 0.5f), i >= 6 ? c.lastBlockSize : 1.0f);
    cloud.FitBox();
    // Ceiling division: (7 + 2 - 1) / 2 = 4 blocks, the last holding one point.
    const Int blockCount = (static_cast<Int>(cloud.positions.size()) + kBlockPoints - 1) / kBlockPoints;
    Int asked = 0;
    // The callback must be asked for blocks in order from 0, and returning false from it aborts
    // the save.
    const Bool saved = SaveLasBlocks(
        Target().c_str(), static_cast<Int32>(GetParam()), BoundingBox{}, blockCount,
        [&](Int index, LasPointBlock& block) {
          EXPECT_EQ(index, asked++) << c.name;
          const Int first = index * kBlockPoints;
          // For index 3 this gives min(2, 7 - 6) = 1 point.
          const Int count = std::min(kBlockPoints, static_cast<Int>(cloud.positions.size()) - first);
          block = {cloud.positions.data() + first, cloud.colours.data() + first, cloud.sizes.data() + first,
                   count};
          return index != c.failingBlock;
        },
        cloud.boxMin, cloud.boxMax, 2024, 61);
    ASSERT_EQ(saved, c.pointsInFile.has_value()) << c.name;
    if (!c.pointsInFile) {
      // A failed save leaves the folder empty, with no partial file under any name.
      EXPECT_TRUE(FolderEntries(scratch_.Path()).empty()) << c.name;
      continue;
    }
    EXPECT_EQ(asked, blockCount) << c.name;
    const std::optional<ReadBack> back = Read(Target());
    ASSERT_TRUE(back) << c.name;
    EXPECT_EQ(back->header.number_of_point_records, *c.pointsInFile) << c.name;
    ASSERT_EQ(back->points.size(), *c.pointsInFile) << c.name;
    EXPECT_EQ(back->points.back().synthetic, c.lastBlockSize == 0.0f) << c.name;
    // Removing the file lets the failing case that follows expect an empty folder.
    fs::remove(Target());
  }
}

TEST_P(LasWriterTest, APathThatCannotBeCreatedWritesNothing) {
  const Cloud cloud = SmallCloud();
  // The subfolder does not exist, so the file cannot be created and nothing may appear in the
  // scratch folder.
  EXPECT_FALSE(cloud.Save(scratch_ / "missing" / "cloud.las", GetParam()));
  EXPECT_TRUE(FolderEntries(scratch_.Path()).empty());
  // A null path must fail rather than write anywhere.
  EXPECT_FALSE(SaveLasFile(nullptr, 0, cloud.positions.data(), cloud.colours.data(), nullptr, 3, cloud.boxMin,
                           cloud.boxMax, 2024, 1));
}

TEST_P(LasWriterTest, AWriteThatFailsLeavesTheTargetAsItWasAndNoPartialFile) {
  Cloud cloud;
  Random random;
  random.Init(7);
  // 200000 points of 26 bytes are about 5.2 MB uncompressed, far over the 64 KiB limit below; the
  // fixed seed makes the cloud the same on every run.
  for (int i = 0; i < 200000; ++i)
    cloud.Add(Vector(random.Get01() * 1000, random.Get01() * 1000, random.Get01() * 1000),
              Vector32(static_cast<Float32>(random.Get01()), 0.5f, 0.5f));
  cloud.FitBox();
  {
    std::ofstream old(Target());
    old << "the file from before";
  }
  {
    // The limit lives only in this scope, so the retry below has room.
    const testpaths::FileSizeLimit limit(64 * 1024);
    EXPECT_FALSE(cloud.Save(Target(), GetParam()));
  }
  // The only name in the folder must be the target: no temporary or partial file survives the
  // failure.
  EXPECT_EQ(FolderEntries(scratch_.Path()), std::vector<std::string>{Target().filename().string()});
  std::ifstream old(Target());
  std::string text;
  std::getline(old, text);
  EXPECT_EQ(text, "the file from before");
  // Once there is room the same call replaces it.
  ASSERT_TRUE(cloud.Save(Target(), GetParam()));
  EXPECT_EQ(Read(Target())->points.size(), cloud.positions.size());
  EXPECT_EQ(FolderEntries(scratch_.Path()).size(), 1u);
}

TEST_P(LasWriterTest, OurImporterReadsTheSamePointsAndColours) {
  Cloud cloud;
  for (int i = 0; i < 1000; ++i) {
    const Float f = i / 1000.0;
    cloud.Add(Vector(500 + i * 0.37, -20 + f * 40, 1000 - i * 0.11),
              Vector32(static_cast<Float32>(f), static_cast<Float32>(1 - f), 0.5f));
  }
  cloud.FitBox();
  ASSERT_TRUE(cloud.Save(Target(), GetParam()));
  const lastest::Loaded loaded(Target());
  ASSERT_TRUE(loaded.Returned());
  ASSERT_EQ(loaded.count, 1000);
  EXPECT_TRUE(loaded.hasColour);
  // The importer scales LAS coordinates by 0.01 and keeps the file's axes.
  const Float halfStep = 0.005 * 0.01 + 1e-12;
  for (Int32 i = 0; i < loaded.count; ++i) {
    const Vector& p = cloud.positions[i];
    EXPECT_NEAR(loaded[i].x, p.x * 0.01, halfStep) << i;
    EXPECT_NEAR(loaded[i].y, p.z * 0.01, halfStep) << i;
    EXPECT_NEAR(loaded[i].z, p.y * 0.01, halfStep) << i;
    const UInt16 rgb[3] = {loaded[i].r, loaded[i].g, loaded[i].b};
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(rgb[c], static_cast<UInt16>(cloud.colours[i][c] * 65535.0f)) << i;
  }
}

TEST_P(LasWriterTest, IndependentDecodersReadTheSameHeaderAndPoints) {
  SKIP_WITHOUT_INDEPENDENT_DECODER();
  Cloud cloud;
  // Every seventh point (i % 7 == 3) is hidden, so the file also ends with two corner points;
  // 120000 points span three chunks of 50000.
  for (int i = 0; i < 120000; ++i)  // more than two chunks
    cloud.Add(Vector(7700000.0 + i * 0.77, 12.5 + (i % 100) * 0.25, 5600000.0 + i * 0.13),
              Vector32(static_cast<Float32>(i % 256) / 255.0f, 0.999f, 0.0f), i % 7 == 3 ? 0.0f : 1.0f);
  cloud.FitBox();
  ASSERT_TRUE(cloud.Save(Target(), GetParam()));
  const std::optional<ReadBack> ours = Read(Target());
  ASSERT_TRUE(ours);
  const std::optional<independent::File> theirs = independent::Decode(Target());
  ASSERT_TRUE(theirs);
  const laszip_header_struct& h = ours->header;
  EXPECT_EQ(theirs->Text("fileSignature"), "LASF");
  EXPECT_EQ(theirs->Number("fileSourceId"), 1);
  EXPECT_EQ(theirs->Number("majorVersion"), 1);
  EXPECT_EQ(theirs->Number("minorVersion"), 2);
  EXPECT_EQ(theirs->Text("systemIdentifier"), "Sparvo by Halcyra");
  EXPECT_EQ(theirs->Text("generatingSoftware"), "From Cinema4D using Sparvo");
  EXPECT_EQ(theirs->Number("fileCreationDayOfYear"), 61);
  EXPECT_EQ(theirs->Number("fileCreationYear"), 2024);
  EXPECT_EQ(theirs->Number("headerLength"), 227);
  EXPECT_EQ(theirs->Number("pointDataRecordFormat"), 2);
  EXPECT_EQ(theirs->Number("pointDataRecordLength"), 26);
  EXPECT_EQ(theirs->Number("compressed"), Compressed() ? 1 : 0);
  if (!Compressed()) {
    EXPECT_EQ(theirs->Number("pointDataOffset"), 227);
  }
  EXPECT_EQ(theirs->Number("pointCount"), h.number_of_point_records);
  const Float scale[3] = {h.x_scale_factor, h.y_scale_factor, h.z_scale_factor};
  const Float offset[3] = {h.x_offset, h.y_offset, h.z_offset};
  const Float min[3] = {h.min_x, h.min_y, h.min_z};
  const Float max[3] = {h.max_x, h.max_y, h.max_z};
  // Scales, offsets and the box must match exactly, not just closely, between the two decoders.
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(theirs->Number("scale", a), scale[a]);
    EXPECT_EQ(theirs->Number("offset", a), offset[a]);
    EXPECT_EQ(theirs->Number("min", a), min[a]);
    EXPECT_EQ(theirs->Number("max", a), max[a]);
  }
  EXPECT_EQ(h.x_offset, 7700000.0);
  ASSERT_EQ(theirs->points.size(), ours->points.size());
  size_t j = 0;
  // Hidden points are skipped, so j counts only the written points and stays behind i.
  for (size_t i = 0; i < cloud.positions.size(); ++i) {
    if (cloud.sizes[i] == 0.0f) continue;
    const independent::Point& p = theirs->points[j];
    const Vector& expected = cloud.positions[i];
    ASSERT_NEAR(p.x, expected.x, 0.005 + 1e-9) << i;
    ASSERT_NEAR(p.y, expected.z, 0.005 + 1e-9) << i;
    ASSERT_NEAR(p.z, expected.y, 0.005 + 1e-9) << i;
    ASSERT_EQ(p.xi, ours->points[j].X);
    ASSERT_EQ(p.red, static_cast<int>(cloud.colours[i].x * 65535.0f)) << i;
    // Green was 0.999 for every point, truncated to 65469.
    ASSERT_EQ(p.green, 65469) << i;
    ASSERT_EQ(p.blue, 0);
    ASSERT_FALSE(p.synthetic);
    ++j;
  }
  // Exactly two records follow the visible points: the corners.
  ASSERT_EQ(j + 2, theirs->points.size());
  for (; j < theirs->points.size(); ++j) {
    EXPECT_TRUE(theirs->points[j].synthetic);
    EXPECT_EQ(theirs->points[j].red + theirs->points[j].green + theirs->points[j].blue, 0);
  }
  // The first corner is the box minimum; the second's file y is the host z of the box maximum.
  EXPECT_NEAR(theirs->points[j - 2].x, cloud.boxMin.x, 0.005);
  EXPECT_NEAR(theirs->points[j - 1].y, cloud.boxMax.z, 0.005);
}

// The name generator gives the two runs of each test the suffixes Las and Laz.
INSTANTIATE_TEST_SUITE_P(Formats, LasWriterTest, ::testing::Values(LasCompressor::kNone, LasCompressor::kLaz),
                         [](const auto& format) {
                           return format.param == LasCompressor::kLaz ? "Laz" : "Las";
                         });

}  // namespace
