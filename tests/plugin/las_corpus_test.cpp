// The LAS and LAZ files of other projects (the external corpus, see its MANIFEST.md): what the reader
// keeps of each, with the counts, classes, colours and bounds the files hold, how damaged files end,
// and the parallel chunked decode against a sequential read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/hostctl.h"
#include "import/las/geo_key_code.h"
#include "import/las/las_point_reader.h"
#include "import/las/load_las_file.h"
#include "las_load.h"
#include "las_test_files.h"
#include "module_fixture.h"
#include "test_paths.h"

namespace {

// One row per corpus file, compared against a load in both decode modes. A row with kept 0 skips
// every later check, so its class, colour and bound fields are never compared.
struct Expected {
  // Path under the external corpus, resolved by testpaths::ExternalFile; CaseName also turns it
  // into the test name.
  const char* file;
  // Compared with out.count. Zero instead only asks that the load gave no array or an empty one.
  Int32 kept;
  // Compared with out.minClass and out.maxClass, the range over all kept points.
  UInt16 minClass, maxClass;
  // Compared with the largest of r, g and b over every kept record, so a file whose records all
  // hold 0 expects 0.
  UInt16 maxColour;  // the largest colour component of the records, after 8-bit colours are widened
  // Compared with out.hasColour of the load.
  bool hasColour;
  // Read as indices 0, 1 and 2 against the settings' x, y and z bounds in the file's own axes,
  // without the host's swap. They must hold three values whenever kept is nonzero, because the
  // test indexes them unchecked.
  std::vector<double> min, max;  // of the positions, after the 0.01 factor
};

// Kept points (synthetic ones skipped, withheld ones kept), the class range of all points (classes above 31
// of the extended formats read as 0, as the library presents them), colours (grey from intensity
// where a format has no RGB) and bounds, from the files' facts.
const std::vector<Expected> kCorpus = {
    {"laspy/1_4_w_evlr.las",
     1000,
     2,
     2,
     17408,
     true,
     {16940.38445637452, 18164.927062700586, 55.92749917468353},
     {16945.39677014474, 18164.979762624604, 55.99069686751426}},
    {"laspy/1_4_w_evlr.laz",
     1000,
     2,
     2,
     17408,
     true,
     {16940.38445637452, 18164.927062700586, 55.92749917468353},
     {16945.39677014474, 18164.979762624604, 55.99069686751426}},
    {"laspy/autzen_geo_proj.las",
     106,
     1,
     2,
     60928,
     true,
     {6356.163100000001, 8489.777900000001, 4.0735},
     {6388.646, 8533.6237, 5.3684}},
    {"laspy/file_with_both_wkt_and_geotiff_vlrs.las",
     25408,
     2,
     7,
     65535,
     true,
     {24451.8, 6043.0, 13.527000000000001},
     {24452.399900000004, 6043.3998, 14.0396}},
    {"laspy/plane.laz",
     28185,
     0,
     0,
     0,
     false,
     {14232.1452, 41890.9663, 0.6786},
     {14232.1676, 41890.986000000004, 0.679}},
    {"laspy/simple.copc.laz",
     1065,
     1,
     2,
     63495,
     true,
     {6356.1984999999995, 8488.997000000001, 4.0659},
     {6389.825499999999, 8535.3543, 5.8638}},
    {"laspy/simple1_1.las",
     1065,
     1,
     2,
     65024,
     true,
     {6356.1984999999995, 8488.997000000001, 4.0659},
     {6389.825500000001, 8535.3543, 5.8638}},
    {"laspy/simple1_3.las",
     999,
     1,
     1,
     56320,
     true,
     {-2354.34519, 58008.43145, 2.65094},
     {-2349.3584100000003, 58009.46249, 2.73811}},
    {"laspy/simple1_4.las",
     22600,
     0,
     0,
     65024,
     true,
     {0.01, 0.01, 0.44},
     {2.2600000000000002, 1.0000000000000002, 2.54}},
    {"laspy/test1_4.las",
     1000,
     2,
     2,
     17408,
     true,
     {16940.38445637452, 18164.927062700586, 55.92749917468353},
     {16945.39677014474, 18164.979762624604, 55.99069686751426}},
    {"laspy/unregistered_extra_bytes.las", 4, 0, 0, 0, false, {0.01, 0.01, 0.01}, {0.04, 0.04, 0.04}},
    {"laspy/vegetation_1_3.las",
     10683,
     11,
     11,
     65535,
     true,
     {-984.51205, -559.75417, -814.60091},
     {-984.47447, -559.69405, -814.55203}},
    {"laszip/example/5points_14.las",
     5,
     0,
     5,
     28160,
     true,
     {6304.985600000001, 48347.48730000001, 0.6215},
     {6304.9995, 48347.496600000006, 0.6368}},
    {"lazperf/no-points-1.3.las", 0, 65535, 0, 0, false, {}, {}},
    {"lazperf/point-color.las",
     1065,
     1,
     2,
     63495,
     true,
     {4939.9487, 48774.296200000004, 1.2393},
     {4949.9368, 48788.17020000001, 1.7872999999999999}},
    {"lazperf/point-time-1.4.las.laz",
     1065,
     1,
     2,
     65024,
     true,
     {4939.9487, 48774.296200000004, 1.2393},
     {4949.9368, 48788.17020000001, 1.7872999999999999}},
    {"lazperf/point10-1.0.las", 1, 5, 5, 10752, true, {0.01, 0.02, 0.03}, {0.01, 0.02, 0.03}},
    {"lazperf/rand1_6.las",
     24703,
     0,
     31,
     65535,
     true,
     {-21473159.22, -21469153.240000002, -21471483.78},
     {21474100.25, 21473493.150000002, 21471620.07}},
    {"liblas/TO_core_last_clip.las",
     8,
     1,
     1,
     65535,
     true,
     {6302.6230000000005, 48345.0, 0.509},
     {6303.4682999999995, 48345.0, 0.5526}},
    {"liblas/bad_points_1.1.las", 0, 31, 31, 0, false, {}, {}},
    {"liblas/srs_vertcs.las",
     10,
     2,
     2,
     65535,
     true,
     {2898.1415, 43209.786100000005, 1.7058000000000002},
     {2898.185, 43209.8059, 1.7076}},
    {"lidr/MixedConifer.laz",
     37657,
     1,
     11,
     56576,
     true,
     {4812.6, 38129.2109, 0.0},
     {4813.4999, 38130.1099, 0.3207}},
    {"lidr/Topography.laz",
     73403,
     1,
     9,
     65535,
     true,
     {2733.5714475, 52743.571435000005, 7.8899325000000005},
     {2736.428565, 52746.428475, 8.2975825}},
    {"pdal/autzen/autzen-point-format-3.las",
     106,
     1,
     2,
     0,
     false,
     {6356.163100000001, 8489.777900000001, 4.0735},
     {6388.646, 8533.6237, 5.3684}},
    {"pdal/las/1.2-empty-geotiff-vlrs.las",
     43,
     0,
     0,
     0,
     false,
     {-0.2579175, -0.159695, -0.13112500000000005},
     {2.1108525, 0.8146075, 0.03283250000000003}},
    {"pdal/las/1.2-with-color-clipped.las",
     1064,
     1,
     2,
     63495,
     true,
     {6356.1984999999995, 8488.997000000001, 4.0659},
     {6389.825500000001, 8535.3543, 5.8638}},
    {"pdal/las/1.2-with-color.las",
     1065,
     1,
     2,
     63495,
     true,
     {6356.1984999999995, 8488.997000000001, 4.0659},
     {6389.825500000001, 8535.3543, 5.8638}},
    {"pdal/las/bad-geotiff-keys.las",
     10,
     2,
     2,
     65535,
     true,
     {2898.1415, 43209.786100000005, 1.7058000000000002},
     {2898.185, 43209.8059, 1.7076}},
    {"pdal/las/bad_vlr_count.las",
     10,
     2,
     2,
     0,
     false,
     {2898.1415, 43209.786100000005, 1.7058000000000002},
     {2898.185, 43209.8059, 1.7076}},
    {"pdal/las/epsg_4326.las",
     5380,
     0,
     0,
     65535,
     true,
     {-0.9468346539999999, 0.310367341, 0.390810002},
     {-0.9466063109999999, 0.310473291, 0.781190002}},
    {"pdal/las/extrabytes.las",
     1065,
     1,
     2,
     63495,
     true,
     {6356.1984999999995, 8488.997000000001, 4.0659},
     {6389.825500000001, 8535.3543, 5.8638}},
    {"pdal/las/garbage_nVariableLength.las",
     718,
     0,
     0,
     0,
     false,
     {6.954102920723737e-06, 6.954102920723737e-06, 6.954102920723737e-06},
     {0.00997913769123783, 0.009993045897079276, 0.009993045897079276}},
    {"pdal/las/gps-time-nan.las", 1, 0, 0, 0, false, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
    {"pdal/las/interesting.las",
     1065,
     1,
     2,
     63495,
     true,
     {6356.1984999999995, 8488.997000000001, 4.0659},
     {6389.825500000001, 8535.3543, 5.8638}},
    {"pdal/las/lots_of_vlr.las",
     1,
     1,
     1,
     26880,
     true,
     {7150.01346, 8393.49171, 0.17275000000000001},
     {7150.01346, 8393.49171, 0.17275000000000001}},
    {"pdal/las/mvk-thin.las",
     6280,
     1,
     12,
     65280,
     true,
     {20450.0176, 12675.0119, 0.9579000000000001},
     {20499.9392, 12724.9979, 2.2873}},
    {"pdal/las/no-points.las", 0, 65535, 0, 0, false, {}, {}},
    {"pdal/las/permutations/1.0_0.las",
     1,
     2,
     2,
     0,
     false,
     {4706.9244, 46028.889, 0.16},
     {4706.9244, 46028.889, 0.16}},
    {"pdal/las/permutations/1.0_1.las",
     1,
     2,
     2,
     0,
     false,
     {4706.9244, 46028.889, 0.16},
     {4706.9244, 46028.889, 0.16}},
    {"pdal/las/permutations/1.1_0.las",
     1,
     2,
     2,
     0,
     false,
     {4706.9244, 46028.889, 0.16},
     {4706.9244, 46028.889, 0.16}},
    {"pdal/las/permutations/1.1_1.las",
     1,
     2,
     2,
     0,
     false,
     {4706.9244, 46028.889, 0.16},
     {4706.9244, 46028.889, 0.16}},
    {"pdal/las/permutations/1.2-no-points.las", 0, 65535, 0, 0, false, {}, {}},
    {"pdal/las/permutations/1.2_0.las",
     1,
     2,
     2,
     0,
     false,
     {4706.9244, 46028.889, 0.16},
     {4706.9244, 46028.889, 0.16}},
    {"pdal/las/permutations/1.2_1.las",
     1,
     2,
     2,
     0,
     false,
     {4706.9244, 46028.889, 0.16},
     {4706.9244, 46028.889, 0.16}},
    {"pdal/las/permutations/1.2_2.las",
     1,
     2,
     2,
     65025,
     true,
     {4706.9244, 46028.889, 0.16},
     {4706.9244, 46028.889, 0.16}},
    {"pdal/las/permutations/1.2_3.las",
     1,
     2,
     2,
     65025,
     true,
     {4706.9244, 46028.889, 0.16},
     {4706.9244, 46028.889, 0.16}},
    {"pdal/las/sample_c_thin.las",
     2732,
     2,
     31,
     53504,
     true,
     {6745.219200134277, 12067.400800170899, 6.27530029296875},
     {6746.053200134278, 12068.1445001709, 6.561300292968751}},
    {"pdal/las/synthetic_test.las", 0, 0, 0, 0, false, {}, {}},
    {"pdal/las/test_epsg_4326.las",
     10,
     2,
     2,
     0,
     false,
     {-0.834276, 0.390126, 1.7058000000000002},
     {-0.8342750000000001, 0.390126, 1.7076000000000002}},
    {"pdal/las/test_utm17.las",
     10,
     2,
     2,
     0,
     false,
     {2898.1415, 43209.786100000005, 1.7058000000000002},
     {2898.185, 43209.8059, 1.7076}},
    {"pdal/las/warsaw_small.las",
     433,
     0,
     5,
     52224,
     true,
     {6399.1425, 4851.4658, 0.8488},
     {6399.4516, 4851.7013, 0.9976}},
    {"pdal/las/wontcompress3.las",
     1000,
     1,
     2,
     35840,
     true,
     {7683.2106, 20287.34533, 1.0498},
     {7683.769370000001, 20287.68078, 1.1303}},
    {"pdal/laz/autzen_trim.laz",
     110000,
     1,
     2,
     60180,
     true,
     {6360.0176, 8489.352, 4.0626},
     {6371.7922, 8494.979000000001, 5.2051}},
    {"pdal/laz/simple.laz",
     1065,
     1,
     2,
     63495,
     true,
     {6356.1984999999995, 8488.997000000001, 4.0659},
     {6389.825500000001, 8535.3543, 5.8638}},
    {"pnext/RandomSample/v3d0.las",
     10,
     0,
     9,
     0,
     false,
     {1.5034, 0.9073000000000001, 0.077},
     {9.991200000000001, 8.0241, 9.4776}},
    {"pnext/RandomSample/v3d1.las",
     10,
     0,
     9,
     0,
     false,
     {1.5034, 0.9073000000000001, 0.077},
     {9.991200000000001, 8.0241, 9.4776}},
    {"pnext/RandomSample/v3d2.las",
     10,
     0,
     9,
     0,
     false,
     {1.5034, 0.9073000000000001, 0.077},
     {9.991200000000001, 8.0241, 9.4776}},
    {"pnext/RandomSample/v3d3.las",
     10,
     0,
     9,
     0,
     false,
     {1.5034, 0.9073000000000001, 0.077},
     {9.991200000000001, 8.0241, 9.4776}},
    {"pnext/RandomSample/v4d0.las",
     10,
     0,
     9,
     0,
     false,
     {1.5034, 0.9073000000000001, 0.077},
     {9.991200000000001, 8.0241, 9.4776}},
    {"pnext/RandomSample/v4d1.las",
     10,
     0,
     9,
     0,
     false,
     {1.5034, 0.9073000000000001, 0.077},
     {9.991200000000001, 8.0241, 9.4776}},
    {"pnext/RandomSample/v4d2.las",
     10,
     0,
     9,
     0,
     false,
     {1.5034, 0.9073000000000001, 0.077},
     {9.991200000000001, 8.0241, 9.4776}},
    {"pnext/RandomSample/v4d3.las",
     10,
     0,
     9,
     0,
     false,
     {1.5034, 0.9073000000000001, 0.077},
     {9.991200000000001, 8.0241, 9.4776}},
    {"pnext/RandomSample/v4d6.las",
     10,
     0,
     9,
     0,
     false,
     {1.5034, 0.9073000000000001, 0.077},
     {9.991200000000001, 8.0241, 9.4776}},
    {"pnext/RandomSample/v4d7.las",
     10,
     0,
     9,
     0,
     false,
     {1.5034, 0.9073000000000001, 0.077},
     {9.991200000000001, 8.0241, 9.4776}},
    {"pnext/RandomSample/v4d8.las",
     10,
     0,
     9,
     0,
     false,
     {1.5034, 0.9073000000000001, 0.077},
     {9.991200000000001, 8.0241, 9.4776}},
    {"pdal/laz/simple-laszip-compressor-version-1.2r0.laz",
     1065,
     1,
     2,
     63495,
     true,
     {6356.1984999999995, 8488.997000000001, 4.0659},
     {6389.825500000001, 8535.3543, 5.8638}},
};

using Outcome = lastest::Loaded;

// Builds the load options from a decode mode and the two read limits. The defaults are what most
// calls use; ExpectSameOutcome passes other nth values and the limits 0 and 12345.
lastest::LoadOptions Decoded(LasDecode decode, Int32 nth = 1, Int32 maxPoints = 100000000) {
  lastest::LoadOptions options;
  options.decode = decode;
  options.nth = nth;
  options.maxPoints = maxPoints;
  return options;
}

// Relative above magnitude 1, absolute below it. For example, 21474100.25 allows about 0.0215 and
// 0.01 allows 1e-9, so large coordinates are not held to more digits than a double keeps.
double Tolerance(double expected) {
  return 1e-9 * std::max(1.0, std::fabs(expected));
}

// Each corpus case starts from, and leaves, a reset host, so host state from one file cannot reach
// the next case.
class LasCorpusTest : public ::testing::TestWithParam<Expected> {
 protected:
  void SetUp() override { testmodule::ResetHost(); }
  void TearDown() override { testmodule::ResetHost(); }
};

// Checks one corpus file against its row. The chunked and the sequential decode must both
// reproduce the same facts.
TEST_P(LasCorpusTest, KeepsWhatTheFileHolds) {
  const Expected& e = GetParam();
  // Each mode loads the file on its own. A failed ASSERT in the first mode ends the case before
  // the sequential mode runs.
  for (const LasDecode decode : {LasDecode::kChunksWherePossible, LasDecode::kSequential}) {
    const Outcome out(testpaths::ExternalFile(e.file), Decoded(decode));
    // Accepts either outcome of an empty file. The damaged-file test below shows both: no array
    // for no-points.las and an empty array for 1.2-no-points.las.
    if (e.kept == 0) {
      EXPECT_TRUE(out.records == nullptr || out.count == 0);
      continue;
    }
    // An ASSERT, so that the record loop below never dereferences a null array.
    ASSERT_NE(out.records, nullptr);
    ASSERT_EQ(out.count, e.kept);
    EXPECT_EQ(out.minClass, e.minClass);
    EXPECT_EQ(out.maxClass, e.maxClass);
    EXPECT_EQ(out.hasColour, e.hasColour);
    // Starts at 0, so a file whose records all hold colour 0 meets a maxColour of 0.
    UInt16 brightest = 0;
    for (Int32 i = 0; i < out.count; ++i) {
      const ImportPointRecord& r = out.records[i];
      // Takes the running maximum over all three channels of every kept record.
      brightest = std::max({brightest, r.r, r.g, r.b});
      // With the scan-direction bit masked off, the flags must be exactly kImportHasColour. Every
      // record carries the colour flag, even in colourless files, and no other flag bit may be
      // set.
      ASSERT_EQ(r.flags & ~kImportScanDirection, kImportHasColour);
      // Consistent with classes above 31 reading as 0, every class fits in 0 to 31.
      ASSERT_LE(r.classification, 31);
    }
    EXPECT_EQ(brightest, e.maxColour);
    // The bounds come from the loader's layer settings, not from the records, and are checked per
    // axis with the relative tolerance.
    const LayerSettings& s = out.settings;
    EXPECT_NEAR(s.minX, e.min[0], Tolerance(e.min[0]));
    EXPECT_NEAR(s.minY, e.min[1], Tolerance(e.min[1]));
    EXPECT_NEAR(s.minZ, e.min[2], Tolerance(e.min[2]));
    EXPECT_NEAR(s.maxX, e.max[0], Tolerance(e.max[0]));
    EXPECT_NEAR(s.maxY, e.max[1], Tolerance(e.max[1]));
    EXPECT_NEAR(s.maxZ, e.max[2], Tolerance(e.max[2]));
    // Every non-empty corpus file gives geoCode 1, while FindGeoCode below gives codes such as
    // 4152 for autzen_geo_proj.las. The settings' geoCode is therefore a different value from the
    // key code.
    EXPECT_EQ(s.geoCode, 1);
  }
}

// Test names may only hold letters, digits and underscores. Every other character becomes '_', so
// "laspy/simple1_4.las" becomes "laspy_simple1_4_las".
std::string CaseName(const ::testing::TestParamInfo<Expected>& info) {
  std::string name = info.param.file;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// Registers one test per kCorpus row, named by CaseName; the names must stay unique across rows.
INSTANTIATE_TEST_SUITE_P(Corpus, LasCorpusTest, ::testing::ValuesIn(kCorpus), CaseName);

// Pins six records by index to the coordinates stated for the reference file; the stored values
// are those figures times 0.01. For example, index 0 has x 637012.24, giving 6370.1224, inside the
// corpus row's x bounds.
TEST(LasCorpusFactsTest, StatedPointsOfTheReferenceFileInFileOrder) {
  testmodule::ResetHost();
  // The sequential decode makes index i the i-th record of the file.
  const Outcome out(testpaths::ExternalFile("pdal/las/1.2-with-color.las"), Decoded(LasDecode::kSequential));
  ASSERT_EQ(out.count, 1065);
  struct Stated {
    Int32 index;
    double x, y, z;
  };
  for (const Stated& p : std::vector<Stated>{{0, 637012.24, 849028.31, 431.66},
                                             {1, 636896.33, 849087.70, 446.39},
                                             {2, 636784.74, 849106.66, 426.71},
                                             {100, 636661.06, 849854.13, 424.90},
                                             {101, 636568.18, 850179.49, 441.80},
                                             {102, 636554.63, 850040.03, 499.11}}) {
    // The count ASSERT above guarantees that indices up to 102 exist.
    const ImportPointRecord& r = out.records[p.index];
    // Absolute tolerance of 1e-9 on values of a few thousand, so the scaled coordinates must match
    // almost to the last digits a double keeps.
    EXPECT_NEAR(r.x, p.x * 0.01, 1e-9) << p.index;
    EXPECT_NEAR(r.y, p.y * 0.01, 1e-9) << p.index;
    EXPECT_NEAR(r.z, p.z * 0.01, 1e-9) << p.index;
  }
  // Colour 68 77 88 of the first point, an 8-bit file widened by 255.
  EXPECT_EQ(out.records[0].r, 68 * 255);
  // Widening multiplies each 8-bit value by 255: 77 gives 19635. The largest 8-bit value, 255,
  // gives 65025, the maxColour of the permutations 1.2_2 and 1.2_3 rows.
  EXPECT_EQ(out.records[0].g, 77 * 255);
  // 88 × 255 = 22440.
  EXPECT_EQ(out.records[0].b, 88 * 255);
}

// Reads the key directory straight from the point reader, without the loader, and derives the code
// from it. A code such as 4269 comes back even for no-points.las, which the loader rejects.
TEST(LasCorpusFactsTest, GeoCodeByTheDatumGeographicAndProjectedKeys) {
  struct Case {
    const char* file;
    UInt16 code;
  };
  const std::vector<Case> cases = {
      {"laspy/1_4_w_evlr.las", 0},
      {"laspy/1_4_w_evlr.laz", 0},
      {"laspy/autzen_geo_proj.las", 4152},
      {"laspy/file_with_both_wkt_and_geotiff_vlrs.las", 6318},
      {"laspy/plane.laz", 32767},
      {"laspy/simple.copc.laz", 0},
      {"laspy/simple1_1.las", 0},
      {"laspy/simple1_3.las", 0},
      {"laspy/simple1_4.las", 4326},
      {"laspy/test1_4.las", 0},
      {"laspy/unregistered_extra_bytes.las", 0},
      {"laspy/vegetation_1_3.las", 0},
      {"laszip/example/5points_14.las", 0},
      {"lazperf/no-points-1.3.las", 0},
      {"lazperf/point-color.las", 26910},
      {"lazperf/point-time-1.4.las.laz", 0},
      {"lazperf/point10-1.0.las", 0},
      {"lazperf/rand1_6.las", 0},
      {"liblas/TO_core_last_clip.las", 0},
      {"liblas/bad_points_1.1.las", 0},
      {"liblas/srs_vertcs.las", 32617},
      {"lidr/MixedConifer.laz", 26912},
      {"lidr/Topography.laz", 2949},
      {"pdal/autzen/autzen-point-format-3.las", 2994},
      {"pdal/las/1.2-empty-geotiff-vlrs.las", 0},
      {"pdal/las/1.2-with-color-clipped.las", 0},
      {"pdal/las/1.2-with-color.las", 0},
      {"pdal/las/bad-geotiff-keys.las", 32617},
      {"pdal/las/bad_vlr_count.las", 32617},
      {"pdal/las/epsg_4326.las", 4326},
      {"pdal/las/extrabytes.las", 0},
      {"pdal/las/garbage_nVariableLength.las", 0},
      {"pdal/las/gps-time-nan.las", 0},
      {"pdal/las/interesting.las", 32767},
      {"pdal/las/lots_of_vlr.las", 32767},
      {"pdal/las/mvk-thin.las", 6269},
      {"pdal/las/no-points.las", 4269},
      {"pdal/las/permutations/1.0_0.las", 26915},
      {"pdal/las/permutations/1.0_1.las", 26915},
      {"pdal/las/permutations/1.1_0.las", 26915},
      {"pdal/las/permutations/1.1_1.las", 26915},
      {"pdal/las/permutations/1.2-no-points.las", 0},
      {"pdal/las/permutations/1.2_0.las", 26915},
      {"pdal/las/permutations/1.2_1.las", 26915},
      {"pdal/las/permutations/1.2_2.las", 26915},
      {"pdal/las/permutations/1.2_3.las", 26915},
      {"pdal/las/sample_c_thin.las", 0},
      {"pdal/las/synthetic_test.las", 0},
      {"pdal/las/test_epsg_4326.las", 4326},
      {"pdal/las/test_utm17.las", 32617},
      {"pdal/las/warsaw_small.las", 0},
      {"pdal/las/wontcompress3.las", 0},
      {"pdal/laz/autzen_trim.laz", 6152},
      {"pdal/laz/simple-laszip-compressor-version-1.2r0.laz", 0},
      {"pdal/laz/simple.laz", 0},
      {"pnext/RandomSample/v3d0.las", 6676},
      {"pnext/RandomSample/v3d1.las", 6676},
      {"pnext/RandomSample/v3d2.las", 6676},
      {"pnext/RandomSample/v3d3.las", 6676},
      {"pnext/RandomSample/v4d0.las", 0},
      {"pnext/RandomSample/v4d1.las", 0},
      {"pnext/RandomSample/v4d2.las", 0},
      {"pnext/RandomSample/v4d3.las", 0},
      {"pnext/RandomSample/v4d6.las", 0},
      {"pnext/RandomSample/v4d7.las", 0},
      {"pnext/RandomSample/v4d8.las", 0},
  };
  // A fresh reader for each file, so no state passes between files. Open must succeed for every
  // file in the list, including the empty ones; the ASSERT stops at the first file that fails to
  // open.
  for (const Case& c : cases) {
    LasPointReader reader;
    ASSERT_TRUE(reader.Open(testpaths::ExternalFile(c.file).c_str())) << c.file;
    EXPECT_EQ(FindGeoCode(reader.GetGeoKeyDirectory()), c.code) << c.file;
  }
}

// Files whose header holds no point give nothing; a header count with no record behind it gives an
// array without records; damaged compressed files give nothing.
TEST(LasCorpusFactsTest, DamagedAndEmptyFilesGiveNothingOrTheirReadablePrefix) {
  // Resets the host before the first case; each case below then measures allocations against its
  // own baseline.
  testmodule::ResetHost();
  // returned says whether an array must come back; count is checked only when it must.
  struct Case {
    const char* file;
    bool returned;
    Int32 count;
  };
  // The clipped and the garbage-header files give a readable prefix, such as 1064 of the reference
  // file's 1065 records. The five broken compressed files must give no array at all.
  for (const Case& c : std::vector<Case>{{"lazperf/no-points-1.3.las", false, 0},
                                         {"pdal/las/no-points.las", false, 0},
                                         {"pdal/las/permutations/1.2-no-points.las", true, 0},
                                         {"pdal/las/1.2-with-color-clipped.las", true, 1064},
                                         {"pdal/las/garbage_nVariableLength.las", true, 718},
                                         {"pdal/las/bad_vlr_count.las", true, 10},
                                         {"laszip/data/broken_coder.laz", false, 0},
                                         {"laszip/data/broken_compressor.laz", false, 0},
                                         {"laszip/data/broken_size.laz", false, 0},
                                         {"laszip/data/broken_type.laz", false, 0},
                                         {"laszip/data/broken_version.laz", false, 0}}) {
    // The baseline is sampled per file, so each file's load must release everything it allocated,
    // on failing paths as well.
    const Int64 liveBefore = hostctl::LiveAllocationCount();
    {
      // The inner scope destroys the Outcome before the count is compared at the end of the case.
      const Outcome out(testpaths::ExternalFile(c.file), Decoded(LasDecode::kChunksWherePossible));
      EXPECT_EQ(out.records != nullptr, c.returned) << c.file;
      if (c.returned) {
        EXPECT_EQ(out.count, c.count) << c.file;
      }
    }
    // The live allocation count must be back at the baseline once the Outcome is destroyed.
    EXPECT_EQ(hostctl::LiveAllocationCount(), liveBefore) << c.file;
  }
}

// ---- the parallel chunked decode ----

bool SameRecord(const ImportPointRecord& a, const ImportPointRecord& b) {
  // Exact equality on every field, coordinates included: the chunked decode must produce the very
  // same values as the sequential one, not merely close ones.
  return a.classification == b.classification && a.flags == b.flags && a.x == b.x && a.y == b.y &&
         a.z == b.z && a.nx == b.nx && a.ny == b.ny && a.nz == b.nz && a.intensity == b.intensity &&
         a.r == b.r && a.g == b.g && a.b == b.b;
}

// Loads the file twice with the same limits, once chunked where possible and once sequentially.
// The label reads, for example, "chunked.laz nth 7 max 100000000".
void ExpectSameOutcome(const std::filesystem::path& path, Int32 nth, Int32 maxPoints) {
  const Outcome parallel(path, Decoded(LasDecode::kChunksWherePossible, nth, maxPoints));
  const Outcome sequential(path, Decoded(LasDecode::kSequential, nth, maxPoints));
  const std::string what =
      path.filename().string() + " nth " + std::to_string(nth) + " max " + std::to_string(maxPoints);
  // Both decodes must agree on whether an array came back before the counts are compared.
  ASSERT_EQ(parallel.records != nullptr, sequential.records != nullptr) << what;
  // After this ASSERT, parallel.count also bounds the sequential array in the record loop.
  ASSERT_EQ(parallel.count, sequential.count) << what;
  for (Int32 i = 0; i < parallel.count; ++i)
    ASSERT_TRUE(SameRecord(parallel.records[i], sequential.records[i])) << what << " record " << i;
  // The class range and the colour flag are compared directly.
  EXPECT_EQ(parallel.minClass, sequential.minClass) << what;
  EXPECT_EQ(parallel.maxClass, sequential.maxClass) << what;
  EXPECT_EQ(parallel.hasColour, sequential.hasColour) << what;
  // The bounds and the geo code must match bit for bit.
  const LayerSettings& a = parallel.settings;
  const LayerSettings& b = sequential.settings;
  EXPECT_TRUE(a.minX == b.minX && a.maxX == b.maxX && a.minY == b.minY && a.maxY == b.maxY &&
              a.minZ == b.minZ && a.maxZ == b.maxZ && a.geoCode == b.geoCode)
      << what;
  // Both are NaN when nothing was kept, else equal.
  EXPECT_TRUE(a.aspect == b.aspect || (std::isnan(a.aspect) && std::isnan(b.aspect))) << what;
  // The NaN case is accepted for scale as it is for aspect.
  EXPECT_TRUE(a.scale == b.scale || (std::isnan(a.scale) && std::isnan(b.scale))) << what;
}

// A compressed file in small chunks with skipped points, many classes and 8-bit colours.
lastest::File ChunkedFile(std::uint32_t chunkSize, int points, std::uint8_t format = 3) {
  // Builds a deterministic compressed file, so that any file size and chunk size can be made
  // without a corpus file. Point format 3 is the default; format 7 is used for the layered LAS 1.4
  // case.
  lastest::File file;
  file.pointFormat = format;
  file.compressed = true;
  file.chunkSize = chunkSize;
  for (int i = 0; i < points; ++i) {
    lastest::Point p;
    // x stays in 1000 to 2008 and y in -500 to 496, since the multipliers spread neighbouring
    // indices across each range.
    p.x = 1000.0 + (i * 37 % 1009);
    p.y = -500.0 + (i * 53 % 997);
    // z steps by 0.5 up to 50.
    p.z = (i % 101) * 0.5;
    // Gives classes 0 to 22, for example i = 4 gives 28 % 23 = 5, so every chunk holds many
    // classes.
    p.classification = static_cast<std::uint8_t>(i * 7 % 23);
    // One point in seven is synthetic (i = 3, 10, …); the reader drops these, so the kept count is
    // below the written count.
    p.synthetic = i % 7 == 3;
    // One point in eleven is withheld (i = 5, 16, …); these are kept, so skipping and keeping both
    // cross chunk boundaries.
    p.withheld = i % 11 == 5;
    // Alternates the scan direction, so the flags differ between neighbouring records and
    // SameRecord has them to compare.
    p.scanDirection = i % 2 == 0;
    // Red and green stay below 256, as in an 8-bit file; blue is constant.
    p.r = static_cast<std::uint16_t>(i % 256);
    p.g = static_cast<std::uint16_t>(i * 3 % 256);
    p.b = 17;
    file.points.push_back(p);
  }
  return file;
}

// The loader's read into the arrays of a layer (decoded in parallel where the file allows it) holds
// the records of a sequential read: positions in the host's axes, the colour values as integers, the
// class and flags in the point word, and the box of the positions.
void ExpectLayerOfTheRecords(const std::filesystem::path& path, Int32 nth) {
  // The sequential read is the reference for the layer built by LoadLasFileIntoLayer.
  const Outcome sequential(path, Decoded(LasDecode::kSequential, nth));
  LayerBuildRecord build;
  InitLayerBuildRecord(build);
  UInt16 minClass = 0, maxClass = 0;
  Bool hasColour = true;
  const std::string what = path.filename().string() + " nth " + std::to_string(nth);
  // Every file passed here must keep points, so the comparison below is never empty.
  ASSERT_GT(sequential.count, 0) << what;
  // Loads with an object size of 200 and a point limit above every file here. The call's result
  // must match whether the sequential read returned an array.
  ASSERT_EQ(LoadLasFileIntoLayer(nullptr, path.c_str(), 200.0, 100000000, nth, minClass, maxClass, hasColour,
                                 build),
            sequential.Returned())
      << what;
  ASSERT_EQ(build.count, sequential.count) << what;
  BoundingBox box;
  for (Int32 i = 0; i < build.count; ++i) {
    const ImportPointRecord& r = sequential[i];
    // The layer stores each position as (x, z, y) of the record, compared exactly, with no
    // placement applied.
    ASSERT_EQ(build.positions[i], Vector(r.x, r.z, r.y)) << what << " point " << i;
    // Colours are stored as their integer values. A record colour of 17340 becomes 17340.0f, not
    // 17340 / 65535.
    ASSERT_EQ(build.colours[i], Vector32(r.r, r.g, r.b)) << what << " point " << i;
    // The class fills the low byte and the flags sit above it: class 5 with flags 0x03 gives
    // 0x305.
    ASSERT_EQ(build.pointWords[i], r.classification | r.flags << 8) << what << " point " << i;
    // Rebuilds the box from the layer's positions in host axes, to compare with the box the load
    // built.
    box.Grow(build.positions[i]);
  }
  EXPECT_EQ(build.box.valid, box.valid) << what;
  EXPECT_TRUE(build.box.min == box.min && build.box.max == box.max) << what;
  EXPECT_EQ(minClass, sequential.minClass) << what;
  EXPECT_EQ(maxClass, sequential.maxClass) << what;
  EXPECT_EQ(hasColour, sequential.hasColour) << what;
  // Only minX, maxZ and geoCode of the settings are compared here; ExpectSameOutcome covers the
  // rest.
  EXPECT_TRUE(build.settings.minX == sequential.settings.minX &&
              build.settings.maxZ == sequential.settings.maxZ &&
              build.settings.geoCode == sequential.settings.geoCode)
      << what;
}

// Covers small chunks, a point count that is not a multiple of its chunk size (6 × 33333 = 199998,
// remainder 3), layered format 7 and a corpus file.
TEST(LasChunkedDecodeTest, GivesExactlyTheSequentialResult) {
  testmodule::ResetHost();
  testpaths::ScratchDir scratch;
  const std::filesystem::path chunked = scratch / "chunked.laz";
  ASSERT_TRUE(lastest::Write(chunked, ChunkedFile(1000, 250000)));
  const std::filesystem::path odd = scratch / "odd.laz";
  ASSERT_TRUE(lastest::Write(odd, ChunkedFile(33333, 200001)));
  // LAS 1.4 points, compressed in layers.
  const std::filesystem::path layered = scratch / "layered.laz";
  ASSERT_TRUE(lastest::Write(layered, ChunkedFile(7000, 150000, 7)));
  for (const std::filesystem::path& path :
       {chunked, odd, layered, testpaths::ExternalFile("pdal/laz/autzen_trim.laz")}) {
    // nth 300000 exceeds the point count of every file in this loop.
    for (const Int32 nth : {1, 2, 3, 7, 1000, 300000}) {
      ExpectSameOutcome(path, nth, 100000000);
      ExpectLayerOfTheRecords(path, nth);
    }
    // Limits that stop the read early leave the decode to the sequential read.
    ExpectSameOutcome(path, 1, 0);
    ExpectSameOutcome(path, 1, 12345);
  }
}

// Many more runs of chunks than threads: each thread decodes run after run with its one reader,
// seeking between the runs it takes.
TEST(LasChunkedDecodeTest, ThreadsDecodingRunAfterRunGiveTheSequentialResult) {
  // 1200000 points at chunk size 10000, a ratio of 120, so the runs outnumber the threads as the
  // comment above requires.
  testmodule::ResetHost();
  testpaths::ScratchDir scratch;
  const std::filesystem::path path = scratch / "many-runs.laz";
  ASSERT_TRUE(lastest::Write(path, ChunkedFile(10000, 1200000)));
  // Only nth 1 and 3, since each load of this file decodes over a million points.
  for (const Int32 nth : {1, 3}) {
    ExpectSameOutcome(path, nth, 100000000);
    ExpectLayerOfTheRecords(path, nth);
  }
}

// Progress must appear as status-bar values that only rise, never above 100, and the last console
// event must clear the status.
TEST(LasChunkedDecodeTest, ShowsProgressOnTheLoadingThreadAndClearsIt) {
  testmodule::ResetHost();
  testpaths::ScratchDir scratch;
  const std::filesystem::path path = scratch / "chunked.laz";
  ASSERT_TRUE(lastest::Write(path, ChunkedFile(5000, 400000)));
  // Clears the console first, so only the events of this load are examined.
  hostctl::ClearConsole();
  const Outcome out(path, Decoded(LasDecode::kChunksWherePossible));
  ASSERT_GT(out.count, 0);
  // Starting at 0 makes the first bar value strictly positive.
  Int32 lastBar = 0;
  for (const hostctl::ConsoleEvent& e : hostctl::Events()) {
    if (e.kind != hostctl::ConsoleEvent::Kind::StatusBar) continue;
    EXPECT_GT(e.value, lastBar);
    EXPECT_LE(e.value, 100);
    lastBar = e.value;
  }
  // An ASSERT, because the next line calls back() on the event list.
  ASSERT_FALSE(hostctl::Events().empty());
  EXPECT_EQ(hostctl::Events().back().kind, hostctl::ConsoleEvent::Kind::StatusClear);
}

// A run that cannot be read to its end hands the file to the sequential read, which ends where the
// damage starts.
TEST(LasChunkedDecodeTest, ADamagedChunkGivesTheSequentialOutcome) {
  // No count is pinned for the damaged files; the chunked decode only has to end exactly where the
  // sequential read ends.
  testmodule::ResetHost();
  testpaths::ScratchDir scratch;
  // Damage within the only run of chunks, and within one of several.
  for (const int points : {50000, 400000}) {
    const std::filesystem::path path = scratch / ("damaged-" + std::to_string(points) + ".laz");
    ASSERT_TRUE(lastest::Write(path, ChunkedFile(1000, points)));
    // Writes 64 bytes of one fixed value over the middle of the file, within the compressed point
    // data.
    const auto size = std::filesystem::file_size(path);
    std::vector<char> noise(64, '\x5a');
    lastest::Patch(path, size / 2, noise.data(), noise.size());
    // Checks both nth 1 and nth 3, so skipping points does not change how the damage ends the
    // read.
    ExpectSameOutcome(path, 1, 100000000);
    ExpectSameOutcome(path, 3, 100000000);
  }
}

}  // namespace
