// The vertex buckets: which bucket every point goes to, the class range, the geo placement by the
// record's own or a parent's layer, the box after a parallel fill, and allocation failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "object/document_units.h"
#include "object/object_parameters.h"
#include "store_fixture.h"
#include "viewport/vertex_bucket_store.h"

namespace {

using layerfixtures::FillBuild;

// Describes one layer: its point count, a class handed to FillBuild as a UInt16, and a geo code
// where 0 marks a layer without one.
struct LayerSpec {
  Int32 points;
  Int32 cls;
  UInt16 geoCode = 0;
};

// Records are added to the document's store, and the build writes into the object's own render
// state. box_ receives the bounding box that each Build produces.
class VertexBucketsTest : public StoreTest {
 protected:
  // An object whose record holds one set per entry of sets, each with the layers given.
  BaseObject* AddCloud(Int32 key, const std::vector<std::vector<LayerSpec>>& sets) {
    CloudRecord* record = AddCloudRecord(Store(document_), key);
    // The shift grows by 1000 for every layer, and it carries across sets, so each layer gets a
    // different shift for FillBuild.
    Float shift = 0.0;
    for (const std::vector<LayerSpec>& layers : sets) {
      CacheSet* set = record->sets.Append();
      for (const LayerSpec& spec : layers) {
        LayerBuildRecord build;
        FillBuild(build, spec.points, static_cast<UInt16>(spec.cls), shift);
        build.settings.geoCode = spec.geoCode;
        AppendCacheLayer(*set, Matrix(), build);
        shift += 1000.0;
      }
    }
    return AddObject(document_, key);
  }

  Bool Build(BaseObject* op, Float scale = 200.0, const Matrix& matrix = Matrix()) {
    CloudRecord* record = RecordOf(op);
    // The total point count of all sets and layers is passed in, and the scale defaults to 200.
    return BuildLayerVertexBuffers(*record, *op, Store(op), CountCloudPoints(*record), box_, scale, matrix);
  }

  // The using-declaration keeps the base class's Store overload visible, because declaring Store
  // here would otherwise hide it.
  static VertexBucketStore& Store(BaseObject* op) { return PluginData(op).GetRenderState(); }
  using StoreTest::Store;

  static std::vector<Int32> Counts(BaseObject* op) {
    std::vector<Int32> counts;
    for (const VertexBucket& bucket : Store(op).buckets) {
      // count equal to capacity shows that the build sized each bucket's array exactly for the
      // points it received.
      EXPECT_EQ(bucket.count, bucket.capacity);
      counts.push_back(bucket.count);
    }
    return counts;
  }

  // Every vertex of the buckets, by bucket.
  static std::vector<std::vector<BucketVertex>> Vertices(BaseObject* op) {
    std::vector<std::vector<BucketVertex>> all;
    for (const VertexBucket& bucket : Store(op).buckets)
      all.emplace_back(bucket.vertices, bucket.vertices + bucket.count);
    return all;
  }

  BoundingBox box_;
};

// Each pair is (times, value), so {{8, 2}, {24, 1}} gives eight 2s then twenty-four 1s, which is
// 32 entries.
std::vector<Int32> Repeat(std::initializer_list<std::pair<Int32, Int32>> runs) {
  std::vector<Int32> counts;
  for (const auto& [times, value] : runs)
    counts.insert(counts.end(), static_cast<size_t>(times), value);
  return counts;
}

struct SizeCase {
  std::vector<std::vector<LayerSpec>> sets;
  std::vector<Int32> counts;
};

// The index restarts in each layer: two layers of 33 put indices 0 and 32 of each layer in bucket
// 0, making 4, and one point of each layer in every other bucket, making 2. The last case gives 64
// points (2 per bucket), then an empty layer, then one more point that lands in bucket 0, making
// 3.
TEST_F(VertexBucketsTest, EveryPointGoesToTheBucketOfItsIndexModulo32) {
  const std::vector<SizeCase> cases = {
      {{{{40, 0}}}, Repeat({{8, 2}, {24, 1}})},             // one layer of 40
      {{{{5, 0}}}, Repeat({{5, 1}, {27, 0}})},              // fewer than 32
      {{{{33, 0}, {33, 0}}}, Repeat({{1, 4}, {31, 2}})},    // two layers of 33
      {{{{33, 0}}, {{33, 0}}}, Repeat({{1, 4}, {31, 2}})},  // the index restarts in every set
      {{{{64, 0}, {0, 0}, {1, 0}}}, Repeat({{1, 3}, {31, 2}})},
  };
  Int32 key = 1;
  for (const SizeCase& c : cases) {
    BaseObject* op = AddCloud(key++, c.sets);
    ASSERT_TRUE(Build(op));
    EXPECT_EQ(Counts(op), c.counts) << "case " << key - 1;
  }
}

TEST_F(VertexBucketsTest, AllFortyPointsAreStoredOnceWithTheirColourAndClass) {
  BaseObject* op = AddCloud(1, {{{40, 3}}});
  ASSERT_TRUE(Build(op));
  const CacheLayer& layer = RecordOf(op)->sets[0].layers[0];
  const auto vertices = Vertices(op);
  for (Int32 i = 0; i < 40; ++i) {
    // With only 40 points, point i can only be in bucket i % 32, and the exact float comparison
    // requires the stored values to be the double positions cast to Float32.
    const std::vector<BucketVertex>& bucket = vertices[static_cast<size_t>(i % 32)];
    const auto found = std::count_if(bucket.begin(), bucket.end(), [&](const BucketVertex& v) {
      return v.x == static_cast<Float32>(layer.positions[i].x) &&
             v.y == static_cast<Float32>(layer.positions[i].y) &&
             v.z == static_cast<Float32>(layer.positions[i].z) && v.r == layer.colours[i].x &&
             v.g == layer.colours[i].y && v.b == layer.colours[i].z && v.level == 3.0f;
    });
    EXPECT_EQ(found, 1) << "point " << i;
  }
}

// levelMin and levelMax take the lowest and highest class among layers that have points. The class
// 200 comes back as -56.
TEST_F(VertexBucketsTest, TheLevelRangeCoversTheClassesOfLayersWithPoints) {
  const std::vector<std::tuple<std::vector<LayerSpec>, Int32, Int32>> cases = {
      {{{3, 2}, {4, 2}}, 2, 2},
      {{{3, 0}, {3, 5}, {3, 3}}, 0, 5},
      {{{3, 4}, {0, 9}, {3, 1}}, 1, 4},    // a layer without points does not count
      {{{3, 200}, {3, 1}}, 200 - 256, 1},  // class bytes read as signed numbers
  };
  Int32 key = 1;
  for (const auto& [layers, low, high] : cases) {
    BaseObject* op = AddCloud(key++, {layers});
    ASSERT_TRUE(Build(op));
    EXPECT_EQ(Store(op).levelMin, low);
    EXPECT_EQ(Store(op).levelMax, high);
  }
  // A cloud with no points leaves the range at its start values, INT_MAX and INT_MIN, and leaves
  // the box invalid.
  BaseObject* empty = AddCloud(key, {{{0, 3}}});
  ASSERT_TRUE(Build(empty));
  EXPECT_EQ(Store(empty).levelMin, INT_MAX);
  EXPECT_EQ(Store(empty).levelMax, INT_MIN);
  EXPECT_FALSE(box_.valid);
}

TEST_F(VertexBucketsTest, EveryLayerIsAnnouncedAndHasItsExtentsForTheScale) {
  BaseObject* op = AddCloud(1, {{{3, 0}, {0, 0}, {2, 0}}});
  hostctl::ClearConsole();
  // The empty middle layer is still announced and still gets its extents. The console ends with a
  // clear after the last status text.
  ASSERT_TRUE(Build(op, 150.0));
  std::vector<std::string> texts;
  for (const hostctl::ConsoleEvent& e : hostctl::Events())
    if (e.kind == hostctl::ConsoleEvent::Kind::StatusText) texts.push_back(e.text);
  EXPECT_EQ(texts,
            (std::vector<std::string>{"Building Layer(0 )", "Building Layer(1 )", "Building Layer(2 )"}));
  EXPECT_EQ(hostctl::Events().back().kind, hostctl::ConsoleEvent::Kind::StatusClear);
  for (const CacheLayer& layer : RecordOf(op)->sets[0].layers) {
    EXPECT_TRUE(layer.settings.extentsComputed);
    EXPECT_EQ(layer.settings.width, 150.0);
  }
}

TEST_F(VertexBucketsTest, TheFirstGeoCodedLayerPlacesItselfAndTheLayersAfterIt) {
  // A without a geo code, B with code 5, C without.
  BaseObject* op = AddCloud(1, {{{4, 0, 0}, {4, 0, 5}, {4, 0, 0}}});
  // The object matrix only moves by (0, 7, 0), so each expected position is the placed or unplaced
  // point plus that offset.
  ASSERT_TRUE(Build(op, 200.0, MatrixMove(Vector(0, 7, 0))));
  const auto& layers = RecordOf(op)->sets[0].layers;
  const LayerSettings& placement = layers[1].settings;
  const auto vertices = Vertices(op);
  for (Int64 l = 0; l < 3; ++l) {
    for (Int32 i = 0; i < 4; ++i) {
      const Vector stored = layers[l].positions[i];
      // Layer A comes before the first geo-coded layer and keeps its stored position. Layers B and
      // C are both placed by B's settings.
      const Vector expected = (l == 0 ? stored : PlaceGeoPosition(placement, stored)) + Vector(0, 7, 0);
      const std::vector<BucketVertex>& bucket = vertices[static_cast<size_t>(i)];
      const bool found = std::any_of(bucket.begin(), bucket.end(), [&](const BucketVertex& v) {
        return v.x == static_cast<Float32>(expected.x) && v.y == static_cast<Float32>(expected.y) &&
               v.z == static_cast<Float32>(expected.z);
      });
      EXPECT_TRUE(found) << "layer " << l << " point " << i;
    }
  }
}

// The child has no geo code of its own, so it takes its placement from the parent's first layer,
// scaled by the parent's kCloudSize.
TEST_F(VertexBucketsTest, AChildBelowAGeoCodedParentIsPlacedByTheParentsFirstLayer) {
  BaseObject* parent = AddCloud(1, {{{6, 0, 4326}}});
  parent->GetDataInstance()->SetFloat(objparam::kCloudSize, 300.0);
  BaseObject* child = AddCloud(2, {{{4, 0, 0}}});
  child->Remove();
  child->InsertUnder(parent);
  ASSERT_TRUE(Build(child));
  // The parent has not placed its own points yet: a copy of its layer computed for the size it will
  // draw at, in the document's unit.
  LayerSettings expected = RecordOf(parent)->sets[0].layers[0].settings;
  // 300 is the parent's kCloudSize, converted by the document's unit scale before the extents are
  // computed.
  ComputeLayerExtents(expected, 300.0 * GetDocumentUnitScale(document_));
  const CacheLayer& layer = RecordOf(child)->sets[0].layers[0];
  for (Int32 i = 0; i < 4; ++i) {
    const Vector p = PlaceGeoPosition(expected, layer.positions[i]);
    // Four points give one point per bucket, so vertex 0 of bucket i is point i. Only x and z are
    // checked.
    const BucketVertex& v = Store(child).buckets[static_cast<size_t>(i)].vertices[0];
    EXPECT_EQ(v.x, static_cast<Float32>(p.x));
    EXPECT_EQ(v.z, static_cast<Float32>(p.z));
  }
}

TEST_F(VertexBucketsTest, TheBoxIsExactAfterAParallelFillOfALargeLayer) {
  constexpr Int32 kPoints = 300000;
  CloudRecord* record = AddCloudRecord(Store(document_), 1);
  CacheSet* set = record->sets.Append();
  LayerBuildRecord build;
  ASSERT_TRUE(AllocLayerBuildArrays(build, kPoints));
  // A fixed seed makes the points and the expected box the same on every run.
  std::mt19937 random(7);
  std::uniform_real_distribution<Float> coordinate(-1000.0, 1000.0);
  BoundingBox expected;
  const Matrix matrix(Vector(5, -3, 2), Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 2));
  for (Int32 i = 0; i < kPoints; ++i) {
    build.positions[i] = Vector(coordinate(random), coordinate(random), coordinate(random));
    build.colours[i] = Vector32(0.5f);
    build.pointWords[i] = 0x0400;
    // The expected box is grown one point at a time through the same matrix. The parallel result
    // must match it exactly, not just approximately.
    expected.Grow(matrix * build.positions[i]);
  }
  build.count = kPoints;
  ASSERT_TRUE(AppendCacheLayer(*set, Matrix(), build));
  BaseObject* op = AddObject(document_, 1);
  // Three builds on the same object check that rebuilding keeps the same box and the same total of
  // 300000 stored points.
  for (int run = 0; run < 3; ++run) {
    ASSERT_TRUE(Build(op, 200.0, matrix));
    EXPECT_TRUE(box_.valid);
    EXPECT_EQ(box_.min, expected.min);
    EXPECT_EQ(box_.max, expected.max);
    Int64 stored = 0;
    for (const VertexBucket& bucket : Store(op).buckets) {
      EXPECT_EQ(bucket.count, bucket.capacity);
      stored += bucket.count;
    }
    EXPECT_EQ(stored, kPoints);
  }
}

TEST_F(VertexBucketsTest, ABucketArrayThatCannotBeHadStopsTheBuild) {
  BaseObject* op = AddCloud(1, {{{64, 0}}});
  ASSERT_TRUE(Build(op));
  // The fourth array of the next build is refused: the first three are reset, the rest untouched.
  hostctl::FailAllocations(3);
  EXPECT_FALSE(Build(op));
  hostctl::ClearAllocationFailures();
  const auto& buckets = Store(op).buckets;
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(buckets[k].count, 0) << k;
    EXPECT_EQ(buckets[k].vertices, nullptr) << "the arrays already made go back: " << k;
  }
  // Bucket 4 was never reached in the failed build, so it still holds the 2 points from the first
  // build's 64.
  EXPECT_EQ(buckets[4].count, 2);
  // After the failures are cleared, a new build refills every bucket with 2 of the 64 points.
  ASSERT_TRUE(Build(op));
  EXPECT_EQ(Counts(op), Repeat({{32, 2}}));
}

// Freeing one bucket zeroes its count, capacity and pointer and releases one allocation. Freeing
// the store then releases the other 31, which is 32 in total, and leaves no bucket lock held.
TEST_F(VertexBucketsTest, FreeingABucketEmptiesIt) {
  BaseObject* op = AddCloud(1, {{{40, 0}}});
  ASSERT_TRUE(Build(op));
  const Int64 before = hostctl::LiveAllocationCount();
  FreeVertexBucket(Store(op).buckets[0]);
  EXPECT_EQ(Store(op).buckets[0].count, 0);
  EXPECT_EQ(Store(op).buckets[0].capacity, 0);
  EXPECT_EQ(Store(op).buckets[0].vertices, nullptr);
  EXPECT_EQ(hostctl::LiveAllocationCount(), before - 1);
  FreeVertexBucketStore(Store(op));
  EXPECT_EQ(hostctl::LiveAllocationCount(), before - 32);
  for (const VertexBucket& bucket : Store(op).buckets)
    EXPECT_FALSE(bucket.lock.IsLocked());
}

}  // namespace
