// Layer records: filling a layer from a build record, copying layers and sets, where StoreCacheLayer
// puts a layer of a class, the derived extents and the geo placement of the readers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "host/hostctl.h"
#include "layer_fixtures.h"
#include "module_fixture.h"
#include "store/layer_settings.h"
#include "store/store_layer.h"

namespace {

using layerfixtures::AppendLayers;
using layerfixtures::Classes;
using layerfixtures::FillBuild;
using layerfixtures::kBlank;

class LayerRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testmodule::ResetHost();
    liveBefore_ = hostctl::LiveAllocationCount();
  }
  void TearDown() override {
    testmodule::ResetHost();
    EXPECT_EQ(hostctl::LiveAllocationCount(), liveBefore_) << "host blocks leaked";
  }

 private:
  Int64 liveBefore_ = 0;
};

// ---- build records ----

TEST_F(LayerRecordsTest, NewBuildRecordIsEmpty) {
  // The record is given arrays, a key and a scale before InitLayerBuildRecord runs, so the
  // expectations show what Init sets and not just what a new record holds.
  LayerBuildRecord build;
  build.key = 5;
  build.settings.scale = 3.0;
  ASSERT_TRUE(AllocLayerBuildArrays(build, 4));
  InitLayerBuildRecord(build);
  EXPECT_EQ(build.positions, nullptr);
  EXPECT_EQ(build.colours, nullptr);
  EXPECT_EQ(build.pointWords, nullptr);
  // A key of -1 and a count of 0 are the empty values; FreeLayerBuildRecord below returns the
  // record to them as well.
  EXPECT_EQ(build.key, -1);
  EXPECT_EQ(build.count, 0);
  EXPECT_EQ(build.settings.geoCode, 0);
  EXPECT_FALSE(build.settings.extentsComputed);
  EXPECT_EQ(build.settings.scale, 1.0);
  EXPECT_EQ(build.settings.aspect, 1.0);
  // An empty box has min at +kMaxFloat and max at -kMaxFloat, so the first Grow sets both corners
  // to that point; valid stays false until then.
  EXPECT_EQ(build.box.min, Vector(kMaxFloat));
  EXPECT_EQ(build.box.max, Vector(-kMaxFloat));
  EXPECT_FALSE(build.box.valid);
  EXPECT_EQ(build.scanFrame.sourceNode, nullptr);
  EXPECT_EQ(build.scanFrame.viewMatrix, Matrix());
  // Both vectors of each corner ray start at zero.
  for (const ScanCornerRay& corner : build.scanFrame.cornerRays) {
    EXPECT_EQ(corner.first, Vector());
    EXPECT_EQ(corner.second, Vector());
  }
}

TEST_F(LayerRecordsTest, FreeBuildRecordDropsTheArraysCountAndKey) {
  LayerBuildRecord build;
  FillBuild(build, 3, 2);
  build.key = 1;
  FreeLayerBuildRecord(build);
  EXPECT_EQ(build.positions, nullptr);
  EXPECT_EQ(build.count, 0);
  EXPECT_EQ(build.key, -1);
}

// ---- filling ----

TEST_F(LayerRecordsTest, FillPlacesByTheMatrixAndKeepsTheBuildAndItsBoxUntransformed) {
  // FillBuild with 3 points of class 5 gives positions (i, 2i + 1, -i) and maxX = 0 + 3 - 1 = 2;
  // the layer is then filled through a move of 10 along x.
  LayerBuildRecord build;
  FillBuild(build, 3, 5);
  build.settings.geoCode = 4326;
  build.settings.scale = 2.5;
  build.scanFrame.viewMatrix = MatrixMove(Vector(1, 2, 3));
  build.scanFrame.cornerRays[3].second = Vector(4, 5, 6);
  CacheLayer layer;
  // Set before the fill; the last expectation shows FillCacheLayer leaves the layer's reserved
  // values as they were.
  layer.reserved = {1, 2, 3, 4};
  ASSERT_TRUE(FillCacheLayer(layer, MatrixMove(Vector(10, 0, 0)), build));

  ASSERT_EQ(layer.count, 3);
  for (Int32 i = 0; i < 3; ++i) {
    // Only the layer's positions move by the matrix; the build record's stay as FillBuild made
    // them.
    EXPECT_EQ(layer.positions[i], build.positions[i] + Vector(10, 0, 0)) << i;
    EXPECT_EQ(build.positions[i], Vector(i, 2.0 * i + 1.0, -i)) << i;
    EXPECT_EQ(layer.colours[i], build.colours[i]) << i;
    // 0x0405 is class 5 in the low byte plus the 0x0400 word FillBuild adds; every spare word
    // comes out as 0xFFFF.
    EXPECT_EQ(layer.pointWords[i], 0x0405) << i;
    EXPECT_EQ(layer.spareWords[i], 0xFFFF) << i;
  }
  // The box is taken from the build as it is and not moved by the matrix, so it stays in the space
  // of the build's untransformed positions.
  EXPECT_EQ(layer.box.min, build.box.min);
  EXPECT_EQ(layer.box.max, build.box.max);
  EXPECT_TRUE(layer.box.valid);
  EXPECT_EQ(layer.settings.geoCode, 4326);
  EXPECT_EQ(layer.settings.scale, 2.5);
  EXPECT_EQ(layer.settings.maxX, 2.0);
  EXPECT_EQ(layer.scanFrame.viewMatrix, build.scanFrame.viewMatrix);
  EXPECT_EQ(layer.scanFrame.cornerRays[3].second, Vector(4, 5, 6));
  EXPECT_EQ(layer.reserved, (std::array<Float64, 4>{1, 2, 3, 4}));
  // A lone CacheLayer is not freed for the test, so its arrays are freed here before TearDown
  // counts live blocks.
  FreeCacheLayerArrays(layer);
}

TEST_F(LayerRecordsTest, FillWithoutPointWordsMarksEveryPointClassZeroWithColour) {
  LayerBuildRecord build;
  FillBuild(build, 4, 9);
  // DeleteMem frees the point words and nulls the pointer, so FillCacheLayer writes 0x0400 for
  // each point: class 0 with the colour word.
  DeleteMem(build.pointWords);
  CacheLayer layer;
  ASSERT_TRUE(FillCacheLayer(layer, Matrix(), build));
  for (Int32 i = 0; i < 4; ++i) {
    EXPECT_EQ(layer.pointWords[i], 0x0400) << i;
    EXPECT_EQ(layer.spareWords[i], 0xFFFF) << i;
  }
  FreeCacheLayerArrays(layer);
}

TEST_F(LayerRecordsTest, FailedFillLeavesAnEmptyLayer) {
  LayerBuildRecord build;
  FillBuild(build, 4, 1);
  CacheLayer layer;
  // The first fill succeeds, so each failing refill below starts from a layer that already holds
  // arrays.
  ASSERT_TRUE(FillCacheLayer(layer, Matrix(), build));
  for (Int64 skip = 0; skip < 4; ++skip) {
    // FailAllocations(skip) lets skip allocations succeed and fails the next one, so skip 0 to 3
    // fails each of the refill's four arrays in turn; every time the layer is left with no points,
    // null arrays and an invalid box.
    hostctl::FailAllocations(skip);
    EXPECT_FALSE(FillCacheLayer(layer, Matrix(), build)) << skip;
    hostctl::ClearAllocationFailures();
    EXPECT_EQ(layer.count, 0);
    EXPECT_EQ(layer.positions, nullptr);
    EXPECT_EQ(layer.spareWords, nullptr);
    EXPECT_FALSE(layer.box.valid);
  }
}

// ---- copying ----

TEST_F(LayerRecordsTest, CopiedLayerHasItsOwnArraysAndNoDerivedSettings) {
  LayerBuildRecord build;
  FillBuild(build, 3, 2);
  build.settings.geoCode = 1;
  // aspect 0.5 and geoCode 1 are plain settings that the copy keeps.
  build.settings.aspect = 0.5;
  auto source = std::make_unique<CacheLayer>();
  ASSERT_TRUE(FillCacheLayer(*source, Matrix(), build));
  source->reserved = {9, 8, 7, 6};
  // Sets the derived fields on the source only; the copy must come out without them.
  ComputeLayerExtents(source->settings, 400.0);

  CacheLayer copy;
  ASSERT_TRUE(CopyCacheLayer(*source, copy));
  EXPECT_NE(copy.positions, source->positions);
  // The source is freed and destroyed before the copy is read, so the checks below would catch a
  // copy that shared its arrays.
  FreeCacheLayerArrays(*source);
  source.reset();

  ASSERT_EQ(copy.count, 3);
  for (Int32 i = 0; i < 3; ++i) {
    EXPECT_EQ(copy.positions[i], build.positions[i]);
    EXPECT_EQ(copy.colours[i], build.colours[i]);
    // 0x0402 is class 2 plus the 0x0400 word.
    EXPECT_EQ(copy.pointWords[i], 0x0402);
    EXPECT_EQ(copy.spareWords[i], 0xFFFF);
  }
  EXPECT_EQ(copy.reserved, (std::array<Float64, 4>{9, 8, 7, 6}));
  EXPECT_EQ(copy.box.max, build.box.max);
  EXPECT_EQ(copy.settings.geoCode, 1);
  EXPECT_EQ(copy.settings.aspect, 0.5);
  // maxZ = 2 * 3 - 1 = 5 from FillBuild; a plain setting, so it is copied.
  EXPECT_EQ(copy.settings.maxZ, 5.0);
  // extentsComputed, width and xExtent are not carried over, so ComputeLayerExtents has to run
  // again for the copy.
  EXPECT_FALSE(copy.settings.extentsComputed);
  EXPECT_EQ(copy.settings.width, 0.0);
  EXPECT_EQ(copy.settings.xExtent, 0.0);
  FreeCacheLayerArrays(copy);
}

TEST_F(LayerRecordsTest, FailedLayerCopyLeavesTheTargetWithoutPoints) {
  CacheSet set;
  AppendLayers(set, {3});
  CacheLayer copy;
  // Two allocations succeed and the third fails; the copy still ends with count 0 and null
  // positions and colours, so arrays made before the failure are not kept on it.
  hostctl::FailAllocations(2);
  EXPECT_FALSE(CopyCacheLayer(set.layers[0], copy));
  hostctl::ClearAllocationFailures();
  EXPECT_EQ(copy.count, 0);
  EXPECT_EQ(copy.positions, nullptr);
  EXPECT_EQ(copy.colours, nullptr);
}

TEST_F(LayerRecordsTest, CopiedSetHoldsCopiesOfEveryLayer) {
  CacheSet source;
  AppendLayers(source, {0, kBlank, 7});
  CacheSet copy;
  AppendLayers(copy, {4});  // replaced, not leaked
  ASSERT_TRUE(CopyCacheSet(source, copy));
  EXPECT_EQ(Classes(copy), (std::vector<Int32>{0, kBlank, 7}));
  EXPECT_NE(copy.layers[2].positions, source.layers[2].positions);
  // 3 + 0 + 3: AppendLayers gives each class 3 points and the blank layer none.
  EXPECT_EQ(CountSetPoints(copy), 6);
}

TEST_F(LayerRecordsTest, FailedSetCopyLeavesTheLaterLayersBlank) {
  CacheSet source;
  AppendLayers(source, {1, 2, 3});
  CacheSet copy;
  hostctl::FailAllocations(1 + 4 + 2);  // the block, the first layer's arrays, then the second's third
  EXPECT_FALSE(CopyCacheSet(source, copy));
  hostctl::ClearAllocationFailures();
  // The first layer was copied whole; the second, which failed on its third array, and the third
  // are both blank, so the copy still has three layers.
  EXPECT_EQ(Classes(copy), (std::vector<Int32>{1, kBlank, kBlank}));
}

// ---- where a layer goes ----

TEST_F(LayerRecordsTest, LayerOfAClassGoesAfterTheLastLayerOfThatClass) {
  struct Case {
    // The class passed to StoreCacheLayer, and also the class of the build's points.
    UInt16 key;
    std::vector<Int32> expected;
  };
  // Every case starts from layers of classes {0, 2, 2, 5}: key 2 lands at index 3 after the last
  // 2, key 0 at index 1, key 5 at the end after index 3, and key 7, which no layer holds, also at
  // the end.
  const std::vector<Case> cases = {
      {2, {0, 2, 2, 2, 5}},
      {7, {0, 2, 2, 5, 7}},
      {0, {0, 0, 2, 2, 5}},
      {5, {0, 2, 2, 5, 5}},
  };
  for (const Case& c : cases) {
    // A new record per case, so no case sees another's layers.
    CloudRecord record;
    ASSERT_NE(record.sets.Append(), nullptr);
    AppendLayers(record.sets[0], {0, 2, 2, 5});
    LayerBuildRecord build;
    FillBuild(build, 2, c.key);
    EXPECT_TRUE(StoreCacheLayer(record, Matrix(), build, c.key)) << c.key;
    EXPECT_EQ(Classes(record.sets[0]), c.expected) << c.key;
  }
}

TEST_F(LayerRecordsTest, RecordWithoutSetsGetsOneSetWithTheLayer) {
  CloudRecord record;
  LayerBuildRecord build;
  FillBuild(build, 2, 3);
  ASSERT_TRUE(StoreCacheLayer(record, Matrix(), build, 3));
  // StoreCacheLayer adds the one set itself.
  ASSERT_EQ(record.sets.GetCount(), 1);
  EXPECT_EQ(Classes(record.sets[0]), (std::vector<Int32>{3}));
}

// Classes 128 to 255 read as negative numbers, and empty layers are passed over.
TEST_F(LayerRecordsTest, HighClassesAndEmptyLayersAreNeverMatched) {
  CloudRecord record;
  ASSERT_NE(record.sets.Append(), nullptr);
  // GetLayerClass reads 128 back as -128 and 200 as 200 - 256 = -56, so key 128 matches neither
  // and the new layer is appended after the last one.
  AppendLayers(record.sets[0], {128, 4, 200});
  LayerBuildRecord build;
  FillBuild(build, 1, 128);
  ASSERT_TRUE(StoreCacheLayer(record, Matrix(), build, 128));
  EXPECT_EQ(Classes(record.sets[0]), (std::vector<Int32>{-128, 4, -56, -128}));

  CloudRecord withBlank;
  ASSERT_NE(withBlank.sets.Append(), nullptr);
  // The empty layer at index 0 is passed over, so key 0 matches nothing and its layer is appended
  // after class 1.
  AppendLayers(withBlank.sets[0], {kBlank, 1});
  FillBuild(build, 1, 0);
  ASSERT_TRUE(StoreCacheLayer(withBlank, Matrix(), build, 0));
  EXPECT_EQ(Classes(withBlank.sets[0]), (std::vector<Int32>{kBlank, 1, 0}));
}

// The index is found over all sets but applied to the last set; beyond its end blank layers fill the
// gap.
TEST_F(LayerRecordsTest, IndexFoundInAnEarlierSetIsAppliedToTheLastSet) {
  CloudRecord record;
  ASSERT_NE(record.sets.Append(), nullptr);
  ASSERT_NE(record.sets.Append(), nullptr);
  // Set 0 ends with class 6 at index 3, so the index is 4; set 1 holds one layer, so indices 1 to
  // 3 are filled with blank layers and the class 6 layer lands at 4, while set 0 is untouched.
  AppendLayers(record.sets[0], {0, 0, 0, 6});
  AppendLayers(record.sets[1], {1});
  LayerBuildRecord build;
  FillBuild(build, 2, 6);
  ASSERT_TRUE(StoreCacheLayer(record, Matrix(), build, 6));
  EXPECT_EQ(Classes(record.sets[0]), (std::vector<Int32>{0, 0, 0, 6}));
  EXPECT_EQ(Classes(record.sets[1]), (std::vector<Int32>{1, kBlank, kBlank, kBlank, 6}));
}

TEST_F(LayerRecordsTest, FailedStoreReportsFalseAndKeepsTheEmptyLayer) {
  CloudRecord record;
  ASSERT_NE(record.sets.Append(), nullptr);
  AppendLayers(record.sets[0], {1});
  LayerBuildRecord build;
  FillBuild(build, 2, 1);
  // Key 0 matches no layer in {1}, so a layer is appended at the end; the failing allocations
  // leave it blank, and StoreCacheLayer returns false without removing it.
  hostctl::FailAllocations(0, 2);  // the point arrays of the new layer
  EXPECT_FALSE(StoreCacheLayer(record, Matrix(), build, 0));
  hostctl::ClearAllocationFailures();
  EXPECT_EQ(Classes(record.sets[0]), (std::vector<Int32>{1, kBlank}));
}

// A layer that takes over the build record's arrays goes where a copied one goes and holds the same.
TEST_F(LayerRecordsTest, ATakenLayerOwnsTheBuildArraysAndMatchesACopiedOne) {
  // Both records start from {0, 2, 2, 5}; the same build is stored by copy into one and then moved
  // into the other.
  CloudRecord copied, taken;
  for (CloudRecord* record : {&copied, &taken}) {
    ASSERT_NE(record->sets.Append(), nullptr);
    AppendLayers(record->sets[0], {0, 2, 2, 5});
  }
  LayerBuildRecord build;
  // 4 points of class 2 with x shifted by 0.5.
  FillBuild(build, 4, 2, 0.5);
  // Storing by copy leaves the build's arrays in place, so the same arrays can then be moved.
  ASSERT_TRUE(StoreCacheLayer(copied, Matrix(), build, 2));
  // Kept to show the moved-in layer uses the build's own positions array rather than a copy of it.
  const Vector* const positions = build.positions;
  ASSERT_TRUE(StoreCacheLayer(taken, std::move(build), 2));
  // The move overload takes all three arrays and leaves the build's pointers null.
  EXPECT_TRUE(build.positions == nullptr && build.colours == nullptr && build.pointWords == nullptr);
  EXPECT_EQ(Classes(taken.sets[0]), Classes(copied.sets[0]));
  // Index 3 follows the last class 2 layer in both records.
  const CacheLayer& a = copied.sets[0].layers[3];
  const CacheLayer& b = taken.sets[0].layers[3];
  EXPECT_EQ(b.positions, positions);
  ASSERT_EQ(b.count, a.count);
  for (Int32 i = 0; i < a.count; ++i) {
    EXPECT_EQ(b.positions[i], a.positions[i]);
    EXPECT_EQ(b.colours[i], a.colours[i]);
    EXPECT_EQ(b.pointWords[i], a.pointWords[i]);
    // Both paths make the spare words afresh, filled with kSpareWordFill.
    EXPECT_EQ(b.spareWords[i], kSpareWordFill);
  }
  EXPECT_TRUE(b.box.min == a.box.min && b.box.max == a.box.max);
  EXPECT_EQ(b.settings.maxZ, a.settings.maxZ);

  // Without its spare words the layer stays blank, and the build record still lets go of its arrays.
  FillBuild(build, 2, 1);
  // The first allocation of the store fails, the spare words by the comment above; key 1 matches
  // nothing, so the blank layer sits at the end, and the build's arrays are still released
  // although the store fails.
  hostctl::FailAllocations(0);
  EXPECT_FALSE(StoreCacheLayer(taken, std::move(build), 1));
  hostctl::ClearAllocationFailures();
  EXPECT_EQ(build.positions, nullptr);
  EXPECT_EQ(Classes(taken.sets[0]), (std::vector<Int32>{0, 2, 2, 2, 5, kBlank}));
}

// ---- extents and placement ----

TEST_F(LayerRecordsTest, ExtentsForASizeAndAnAspect) {
  LayerSettings s;
  s.aspect = 0.5;
  s.scale = 3.0;
  s.minX = 1;
  s.maxX = 4;
  s.minY = -2;
  s.maxY = 2;
  s.minZ = 10;
  s.maxZ = 15;
  // width is the size passed in and depth = width * aspect = 200 * 0.5 = 100; heightScale takes
  // the scale, and each extent is max minus min: 4 - 1 = 3, 2 - (-2) = 4, 15 - 10 = 5.
  ComputeLayerExtents(s, 200.0);
  EXPECT_TRUE(s.extentsComputed);
  EXPECT_EQ(s.width, 200.0);
  EXPECT_EQ(s.halfWidth, 100.0);
  EXPECT_EQ(s.negHalfWidth, -100.0);
  EXPECT_EQ(s.depth, 100.0);
  EXPECT_EQ(s.halfDepth, 50.0);
  EXPECT_EQ(s.negHalfDepth, -50.0);
  EXPECT_EQ(s.heightScale, 3.0);
  EXPECT_EQ(s.xExtent, 3.0);
  EXPECT_EQ(s.yExtent, 4.0);
  EXPECT_EQ(s.zExtent, 5.0);
}

// Geo-referenced settings (geoCode non-zero) with heights from 100 to 110 and, for size 200 and
// aspect 0.5, a width of 200 and a depth of 100.
LayerSettings GeoSettings(Float64 minX, Float64 maxX, Float64 minY, Float64 maxY) {
  LayerSettings s;
  s.geoCode = 1;
  s.minX = minX;
  s.maxX = maxX;
  s.minY = minY;
  s.maxY = maxY;
  s.minZ = 100;
  s.maxZ = 110;
  s.aspect = 0.5;
  ComputeLayerExtents(s, 200.0);
  return s;
}

TEST_F(LayerRecordsTest, GeoPlacementCentresTheFootprintAndLiftsTheLowestPointToZero) {
  const LayerSettings s = GeoSettings(10, 20, 0, 4);
  // Stored x maps minX..maxX onto -halfWidth..halfWidth, stored z maps minY..maxY onto
  // -halfDepth..halfDepth, and stored y has minZ taken off: (10, 100, 0) gives (-100, 0, -50),
  // (20, 110, 4) gives (100, 10, 50), and the middle (15, 105, 2) gives (0, 5, 0). As in
  // FillBuild, minY and maxY bound the z coordinate and minZ and maxZ bound y.
  EXPECT_EQ(PlaceGeoPosition(s, Vector(10, 100, 0)), Vector(-100, 0, -50));
  EXPECT_EQ(PlaceGeoPosition(s, Vector(20, 110, 4)), Vector(100, 10, 50));
  EXPECT_EQ(PlaceGeoPosition(s, Vector(15, 105, 2)), Vector(0, 5, 0));

  LayerSettings none = s;
  none.geoCode = 0;
  // With geoCode 0 the position comes back unchanged.
  EXPECT_EQ(PlaceGeoPosition(none, Vector(15, 105, 2)), Vector(15, 105, 2));
}

// A single point or a line along an axis has a zero extent: its points sit at the axis' centre
// instead of becoming NaN or infinite.
TEST_F(LayerRecordsTest, GeoPlacementOfZeroExtentsStaysFinite) {
  const LayerSettings point = GeoSettings(5, 5, 7, 7);
  // minX = maxX = 5 and minY = maxY = 7, so x and z go to 0 while y is 103 - 100 = 3.
  EXPECT_EQ(PlaceGeoPosition(point, Vector(5, 103, 7)), Vector(0, 3, 0));

  const LayerSettings lineAlongX = GeoSettings(0, 10, 7, 7);
  // x 10 of 0..10 maps to halfWidth 100; the zero z extent gives 0.
  EXPECT_EQ(PlaceGeoPosition(lineAlongX, Vector(10, 100, 7)), Vector(100, 0, 0));

  const LayerSettings lineAlongY = GeoSettings(3, 3, 0, 8);
  // z 8 of 0..8 maps to halfDepth 50.
  EXPECT_EQ(PlaceGeoPosition(lineAlongY, Vector(3, 100, 8)), Vector(0, 0, 50));

  // A stored position off the zero-width line (a copy with other points) still lands in the middle.
  EXPECT_EQ(PlaceGeoPosition(point, Vector(6, 100, 9)).x, 0.0);
}

// The aspect a reader writes for one point is 0 / 0 and for points on one x y / 0; the loader then
// sizes the object to the x extent, 0. A width or depth that is no finite number is 0.
TEST_F(LayerRecordsTest, WidthAndDepthThatAreNoFiniteNumberAreZero) {
  // Each case holds size, aspect, and the width and depth expected: 0 × NaN and 0 × ∞ are NaN, so
  // depth is 0; a NaN aspect makes depth NaN, so 0; an infinite size makes width and depth
  // infinite, both 0; aspect 0 gives depth 0 beside width 200.
  constexpr Float64 kInf = std::numeric_limits<Float64>::infinity();
  constexpr Float64 kNaN = std::numeric_limits<Float64>::quiet_NaN();
  struct Case {
    Float64 size, aspect, width, depth;
  };
  for (const Case& c : std::vector<Case>{{0.0, kNaN, 0.0, 0.0},
                                         {0.0, kInf, 0.0, 0.0},
                                         {200.0, kNaN, 200.0, 0.0},
                                         {kInf, 0.5, 0.0, 0.0},
                                         {200.0, 0.0, 200.0, 0.0}}) {
    // A zero x extent (5 to 5) and z from 7 to 9; the point (5, 104, 8) must place to finite
    // coordinates in every case.
    LayerSettings s = GeoSettings(5, 5, 7, 9);
    s.aspect = c.aspect;
    ComputeLayerExtents(s, c.size);
    EXPECT_EQ(s.width, c.width) << c.size << " " << c.aspect;
    EXPECT_EQ(s.depth, c.depth) << c.size << " " << c.aspect;
    EXPECT_EQ(s.halfDepth, c.depth / 2) << c.size << " " << c.aspect;
    const Vector placed = PlaceGeoPosition(s, Vector(5, 104, 8));
    for (Int32 axis = 0; axis < 3; ++axis)
      EXPECT_TRUE(std::isfinite(placed[axis])) << c.size << " " << c.aspect << " axis " << axis;
  }
}

TEST_F(LayerRecordsTest, GeoPlacementKeepsTheStoredHeightWhenTheHeightScaleIsNotFinite) {
  for (const Float64 scale :
       {std::numeric_limits<Float64>::quiet_NaN(), std::numeric_limits<Float64>::infinity()}) {
    // For a NaN or infinite scale, y stays at the stored 104 with no minZ taken off, while x 5 and
    // z 5 of 0..10 still centre to 0.
    LayerSettings s = GeoSettings(0, 10, 0, 10);
    s.scale = scale;
    ComputeLayerExtents(s, 200.0);
    const Vector placed = PlaceGeoPosition(s, Vector(5, 104, 5));
    EXPECT_EQ(placed, Vector(0, 104, 0)) << scale;
  }
}

}  // namespace
