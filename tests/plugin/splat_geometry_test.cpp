// The splat compositor's small algorithms: the heap sort and its depth order, the polygon test and
// the ray-sphere intersection, and the words of a splat as fractions.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "render/splat_shape.h"
#include "render/splat_sort.h"
#include "render/word_fraction.h"

namespace {

// Compares elements by their first four bytes as a signed integer and counts the calls.
class IntSort : public MyGeSortAndSearch {
 public:
  Int32 Compare(const void* a, const void* b) override {
    ++calls;
    Int32 x, y;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  Int calls = 0;
};

TEST(SplatSortTest, HeapSortOrdersElementsOfAnyWidthAscending) {
  std::mt19937 random(7);
  for (const Int width : {4, 8, 5, 12}) {
    for (const Int count : {0, 1, 2, 3, 10, 257}) {
      std::vector<Char> bytes(static_cast<size_t>(count * width));
      std::vector<std::vector<Char>> expected;
      for (Int i = 0; i < count; ++i) {
        const Int32 key = static_cast<Int32>(random() % 50) - 25;  // with repeats and negatives
        Char* element = bytes.data() + i * width;
        std::memcpy(element, &key, 4);
        for (Int k = 4; k < width; ++k)
          element[k] = static_cast<Char>(i + k);
        expected.emplace_back(element, element + width);
      }
      IntSort sort;
      sort.Sort(bytes.data(), count, width);
      // Every element is still there, whole, and the keys ascend.
      std::vector<std::vector<Char>> sorted;
      for (Int i = 0; i < count; ++i)
        sorted.emplace_back(bytes.data() + i * width, bytes.data() + (i + 1) * width);
      for (Int i = 1; i < count; ++i)
        EXPECT_LE(
            sort.Compare(sorted[static_cast<size_t>(i - 1)].data(), sorted[static_cast<size_t>(i)].data()), 0)
            << "width " << width << " count " << count << " at " << i;
      std::sort(expected.begin(), expected.end());
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(sorted, expected) << "width " << width << " count " << count;
    }
  }
}

TEST(SplatSortTest, FewerThanTwoElementsAreNotCompared) {
  IntSort sort;
  Int32 one = 5;
  sort.Sort(&one, 1, 4);
  sort.Sort(nullptr, 0, 4);
  EXPECT_EQ(sort.calls, 0);
}

TEST(SplatSortTest, SortListOrdersSplatIndicesNearestFirst) {
  std::array<SplatRecord, 5> splats{};
  const Float64 depths[] = {7.5, -1.0, 3.0, 3.0, 100.0};
  for (size_t i = 0; i < splats.size(); ++i)
    splats[i].depth = depths[i];
  std::vector<UInt32> list = {4, 0, 3, 2, 1};
  SortList order(splats.data());
  order.Sort(list.data(), static_cast<Int>(list.size()), sizeof(UInt32));
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0], 1u);
  EXPECT_TRUE((list[1] == 2 && list[2] == 3) || (list[1] == 3 && list[2] == 2));
  EXPECT_EQ(list[3], 0u);
  EXPECT_EQ(list[4], 4u);
  const UInt32 a = 2, b = 3, c = 0;
  EXPECT_EQ(order.Compare(&a, &b), 0);
  EXPECT_EQ(order.Compare(&a, &c), -1);
  EXPECT_EQ(order.Compare(&c, &a), 1);
}

TEST(SplatSortTest, SortByDepthLeavesTheListAsSortListDoes) {
  // Depths from few values, so that many compare equal and the heap sort's own order of equal depths
  // shows, depths as clouds give them, and depths of which only some lists hold two equal ones; lists
  // as short as one, as long as dense clouds give, and around the lengths up to which the depths are
  // sorted by insertion and on the stack.
  constexpr Float64 kInfinity = std::numeric_limits<Float64>::infinity();
  constexpr Float64 kNan = std::numeric_limits<Float64>::quiet_NaN();
  struct Depths {
    const char* name;
    Float64 (*of)(std::mt19937& random, size_t i);
  };
  const Depths kinds[] = {
      {"few values", [](std::mt19937& random, size_t) { return static_cast<Float64>(random() % 7) * 0.5; }},
      {"all equal", [](std::mt19937&, size_t) { return 3.0; }},
      {"all different", [](std::mt19937& random, size_t) { return std::ldexp(Float64(random()), -20); }},
      {"now and then two equal",
       [](std::mt19937& random, size_t) { return std::ldexp(Float64(random() % 20000), -3); }},
      {"rising", [](std::mt19937&, size_t i) { return static_cast<Float64>(i / 3); }},
      {"falling", [](std::mt19937&, size_t i) { return -static_cast<Float64>(i / 3); }},
      {"signed zeros and infinities",
       [](std::mt19937& random, size_t) {
         const Float64 values[] = {0.0, -0.0, kInfinity, -kInfinity, 1.0};
         return values[random() % 5];
       }},
      {"a NaN among them",
       [](std::mt19937& random, size_t i) { return i == 5 ? kNan : static_cast<Float64>(random() % 4); }},
  };
  for (const Depths& kind : kinds) {
    std::mt19937 random(9);
    std::vector<SplatRecord> splats(6000);
    for (size_t i = 0; i < splats.size(); ++i)
      splats[i].depth = kind.of(random, i);
    for (const Int count : {0, 1, 2, 3, 17, 31, 32, 33, 40, 64, 200, 511, 512, 513, 800, 5000}) {
      std::vector<UInt32> list(static_cast<size_t>(count));
      // Indices in the list's order as the filling pass gives them (ascending), shuffled, and drawn at
      // random with repeats.
      for (const char* order : {"ascending", "shuffled", "random"}) {
        for (size_t k = 0; k < list.size(); ++k)
          list[k] = std::strcmp(order, "random") == 0
                        ? static_cast<UInt32>(random() % splats.size())
                        : static_cast<UInt32>(k * (splats.size() / std::max<size_t>(list.size(), 1)));
        if (std::strcmp(order, "shuffled") == 0) std::shuffle(list.begin(), list.end(), random);
        std::vector<UInt32> expected = list;
        SortList heapSort(splats.data());
        heapSort.Sort(expected.data(), count, sizeof(UInt32));
        SortByDepth(list.data(), count, splats.data());
        EXPECT_EQ(list, expected) << kind.name << ", " << count << ", " << order;
      }
    }
  }
}

TEST(SplatSortTest, OnlyListsOfDistinctDepthsAreSortedWithoutTheHeapSort) {
  constexpr Float64 kNan = std::numeric_limits<Float64>::quiet_NaN();
  std::array<SplatRecord, 6> splats{};
  const Float64 depths[] = {4.0, 1.0, 3.0, 1.0, kNan, -0.0};
  for (size_t i = 0; i < splats.size(); ++i)
    splats[i].depth = depths[i];
  struct Case {
    std::vector<UInt32> list;
    Bool sorted;
    std::vector<UInt32> after;
  };
  const Case cases[] = {
      {{0, 2, 1}, true, {1, 2, 0}},
      {{}, true, {}},
      {{2}, true, {2}},
      {{0, 1, 0}, true, {1, 0, 0}},         // one splat twice ties with itself only
      {{0, 3, 2, 1}, false, {0, 3, 2, 1}},  // splats 1 and 3 lie at equal depths
      {{0, 4, 2}, false, {0, 4, 2}},        // a depth of no number
      {{5, 2}, true, {5, 2}},
  };
  for (const Case& c : cases) {
    std::vector<UInt32> list = c.list;
    EXPECT_EQ(SortByDistinctDepths(list.data(), static_cast<Int>(list.size()), splats.data()), c.sorted);
    EXPECT_EQ(list, c.after);
  }
}

// Corner directions of a regular polygon as the descriptor holds them.
std::vector<Vector> Corners(Int32 n, Float startAngle) {
  std::vector<Vector> corners;
  for (Int32 k = 0; k < n; ++k) {
    const Float a = startAngle + 2.0 * std::numbers::pi * k / n;
    corners.emplace_back(std::cos(a), std::sin(a), 0.0);
  }
  return corners;
}

TEST(SplatShapeTest, PointInShapePolygonTellsInsideFromOutside) {
  struct Case {
    Int32 corners;
    Float angle, dx, dy;
    Bool inside;
  };
  const Float r = 10.0;
  const Case cases[] = {
      // The square with corners (±R, 0) and (0, ±R).
      {4, 0.0, 0.4 * r, 0.4 * r, true},
      {4, 0.0, 0.6 * r, 0.6 * r, false},
      {4, 0.0, -0.4 * r, -0.4 * r, true},
      {4, 0.0, 0.0, 0.0, true},
      {4, 0.0, 1.1 * r, 0.0, false},
      // The same square turned by 45 degrees holds (0.6 R, 0.6 R).
      {4, std::numbers::pi / 4, 0.6 * r, 0.6 * r, true},
      // A triangle with its first corner at (R, 0): its left side lies at x = -R / 2.
      {3, 0.0, -0.4 * r, 0.0, true},
      {3, 0.0, -0.6 * r, 0.0, false},
      {15, 0.0, 0.9 * r, 0.0, true},
  };
  for (const Case& c : cases) {
    const std::vector<Vector> corners = Corners(c.corners, c.angle);
    EXPECT_EQ(PointInShapePolygon(c.dx, c.dy, r, corners.data(), c.corners), c.inside)
        << c.corners << " corners, angle " << c.angle << " at " << c.dx << "," << c.dy;
  }
}

TEST(SplatShapeTest, RaySphereHitFindsTheNearerSideInFrontOfTheOrigin) {
  SphereHit hit;
  ASSERT_TRUE(RaySphereHit(Vector(0, 0, 1), Vector(0, 0, 0), Vector(0, 0, 10), 2.0, hit));
  EXPECT_DOUBLE_EQ(hit.distance, 8.0);
  EXPECT_EQ(hit.point, Vector(0, 0, 8));
  EXPECT_EQ(hit.normal, Vector(0, 0, -1));
  // A direction of length 2 meets the sphere at t = 4 and still reports the distance along the ray.
  ASSERT_TRUE(RaySphereHit(Vector(0, 0, 2), Vector(0, 0, 0), Vector(0, 0, 10), 2.0, hit));
  EXPECT_DOUBLE_EQ(hit.distance, 8.0);
  EXPECT_EQ(hit.point, Vector(0, 0, 8));
  // Passing beside it, lying behind the origin, or the origin inside it (the nearer root behind).
  EXPECT_FALSE(RaySphereHit(Vector(0, 0, 1), Vector(3, 0, 0), Vector(0, 0, 10), 2.0, hit));
  EXPECT_FALSE(RaySphereHit(Vector(0, 0, 1), Vector(0, 0, 20), Vector(0, 0, 10), 2.0, hit));
  EXPECT_FALSE(RaySphereHit(Vector(0, 0, 1), Vector(0, 0, 10), Vector(0, 0, 10), 2.0, hit));
  // A sphere of radius 0 touched by the ray has no normal.
  ASSERT_TRUE(RaySphereHit(Vector(1, 0, 0), Vector(-5, 0, 0), Vector(0, 0, 0), 0.0, hit));
  EXPECT_EQ(hit.normal, Vector());
  // A ray of no length or of no numbers meets nothing.
  EXPECT_FALSE(RaySphereHit(Vector(), Vector(0, 0, 0), Vector(0, 0, 10), 2.0, hit));
  EXPECT_FALSE(RaySphereHit(Vector(NAN, 0, 1), Vector(0, 0, 0), Vector(0, 0, 10), 2.0, hit));
}

}  // namespace

TEST(SplatWordTest, EveryWordsFractionIsItsQuotientBy65535) {
  for (UInt32 word = 0; word < 65536; ++word)
    ASSERT_EQ(WordFraction(static_cast<UInt16>(word)), word / 65535.0) << word;
}
