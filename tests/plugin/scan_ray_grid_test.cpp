// The scanner's ray grid: how settings become rays in world space, how the render threads take them
// and store their hits, and what bad settings give.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <set>
#include <thread>
#include <vector>

#include "host/hostctl.h"
#include "module_fixture.h"
#include "object/object_parameters.h"
#include "scanner/scan_pattern.h"
#include "scanner/scan_ray_store.h"
#include "scanner/scanner_info_text.h"
#include "scanner/scanner_setup.h"

namespace {

// Tests how BuildScanRayGrid turns a parameter container and a placement matrix into a
// ScanRayStore of rays in world space. Render threads then take those rays one at a time with
// NextScanRay or in runs with TakeScanRayRun. StoreScanHit records hits under a per-ray limit and
// a store-wide budget, and EndScanRayRun adds a run's hits to the store's figures. Failing builds
// are checked to leave the store empty and to report a ScanGridProblem, whose text comes from
// DescribeScanGridProblem or BuildScanDensityText. The fixture builds from the parameter defaults
// on a reset host and frees the rays before resetting the host again.
constexpr Float kPi = std::numbers::pi;

// Compares component by component, so a failure names the axis that is off.
void ExpectNear(const Vector& actual, const Vector& expected, Float tolerance = 1e-9) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A unit vector for horizontal angle h and vertical angle v. h turns from +z towards +x and v
// lifts towards +y, so (0, -π/2) points straight down at (0, -1, 0).
Vector Direction(Float h, Float v) {
  return Vector(std::sin(h) * std::cos(v), std::sin(v), std::cos(h) * std::cos(v));
}

class ScanRayGridTest : public ::testing::Test {
 protected:
  ScanRayGridTest() {
    testmodule::ResetHost();
    WriteParameterDefaults(data_);
  }
  ~ScanRayGridTest() override {
    FreeScanRays(store_);
    testmodule::ResetHost();
  }

  // Builds into the fixture's store and records the reason for any failure in problem_.
  Bool Build(const Matrix& placement = Matrix()) {
    return BuildScanRayGrid(store_, &data_, placement, &problem_);
  }
  // Reads the settings without building rays, for checks on a grid's size or text. The read's
  // result is ignored, because even bad settings leave a setup to describe.
  ScannerSetup Read() {
    ScannerSetup setup;
    InitScannerSetup(setup);
    ReadScannerSettings(setup, &data_, Matrix());
    return setup;
  }
  // Does no bounds check; callers keep i below rayCount.
  const ScanRay& Ray(Int64 i) const { return store_.rays[i]; }

  BaseContainer data_;
  ScanRayStore store_;
  ScanGridProblem problem_ = ScanGridProblem::kNone;
};

TEST_F(ScanRayGridTest, FullSphereFromTheScannerStartsStraightDownAndOrdersByColumns) {
  data_.SetInt32(1024, 1061);
  ASSERT_TRUE(Build());
  ASSERT_EQ(store_.rayCount, 360 * 180);
  ExpectNear(Ray(0).origin, Vector());
  ExpectNear(Ray(0).direction, Vector(0, -1, 0));
  // Column by column: the second ray is one vertical step up, the 181st one horizontal step on.
  ExpectNear(Ray(1).direction, Direction(0.0, -kPi / 2 + kPi / 180));
  ExpectNear(Ray(180).direction, Direction(2 * kPi / 360, -kPi / 2));
  // The last ray stops one step short of both range ends.
  ExpectNear(Ray(360 * 180 - 1).direction, Direction(2 * kPi * 359 / 360, -kPi / 2 + kPi * 179 / 180));

  data_.SetInt32(1031, 1);  // row by row
  ASSERT_TRUE(Build());
  // Row order swaps the two neighbours: ray 1 is now one horizontal step on, and ray 360, the
  // start of the second row, is one vertical step up.
  ExpectNear(Ray(1).direction, Direction(2 * kPi / 360, -kPi / 2));
  ExpectNear(Ray(360).direction, Direction(0.0, -kPi / 2 + kPi / 180));
}

TEST_F(ScanRayGridTest, ReversedRangesGiveTheSameRays) {
  data_.SetInt32(1024, 1062);
  data_.SetFloat(1025, 0.5);
  data_.SetFloat(1026, 2.0);
  data_.SetFloat(1027, -0.25);
  data_.SetFloat(1028, 1.0);
  ASSERT_TRUE(Build());
  // The rays are copied out before the second build replaces them. Swapping each pair of ends must
  // then give the same rays in the same order, compared exactly.
  std::vector<ScanRay> ordered(store_.rays, store_.rays + store_.rayCount);
  data_.SetFloat(1025, 2.0);
  data_.SetFloat(1026, 0.5);
  data_.SetFloat(1027, 1.0);
  data_.SetFloat(1028, -0.25);
  ASSERT_TRUE(Build());
  ASSERT_EQ(store_.rayCount, static_cast<Int64>(ordered.size()));
  for (Int64 i = 0; i < store_.rayCount; ++i) {
    EXPECT_EQ(Ray(i).origin, ordered[static_cast<size_t>(i)].origin) << i;
    EXPECT_EQ(Ray(i).direction, ordered[static_cast<size_t>(i)].direction) << i;
  }
}

// Every mode's rays for a small grid: where they start and where they go, in scanner space.
TEST_F(ScanRayGridTest, EveryPatternPlacesItsRays) {
  // Ranges of π/2 and π/4 at one step per degree give the angular modes 90 × 45 steps, with 10 in
  // 1033.
  data_.SetFloat(1025, 0.0);
  data_.SetFloat(1026, kPi / 2);
  data_.SetFloat(1027, 0.0);
  data_.SetFloat(1028, kPi / 4);
  data_.SetFloat(1033, 10.0);
  // 10 × π/180 × 0.5 × 57 is about 4.97.
  const Float L = 10.0 * (2 * kPi / 360) * 0.5 * 57;  // half the line: 57 rows one step apart
  struct Case {
    Int32 mode;
    Int64 rays;
    Vector firstOrigin, firstDirection;
  };
  const Case cases[] = {
      {1061, 90 * 45, Vector(), Vector(0, 0, 1)},
      {1062, 90 * 45, Vector(0, 0, 10), Vector(0, 0, -1)},
      {1063, 90 * 57, Vector(0, -L, 0), Vector(0, 0, 1)},
      {1064, 90 * 57, Vector(0, -L, 10), Vector(0, 0, -1)},
      {1065, 58 * 58, Vector(-5, -5, 0), Vector(0, 0, 1)},
  };
  for (const Case& c : cases) {
    data_.SetInt32(1024, c.mode);
    ASSERT_TRUE(Build()) << c.mode;
    EXPECT_EQ(store_.rayCount, c.rays) << c.mode;
    ExpectNear(Ray(0).origin, c.firstOrigin);
    ExpectNear(Ray(0).direction, c.firstDirection);
    // Every ray in every mode must have a direction of unit length.
    for (Int64 i = 0; i < store_.rayCount; ++i)
      ASSERT_NEAR(Ray(i).direction.GetLength(), 1.0, 1e-12) << c.mode << " ray " << i;
  }
  // Mode 1063's origins climb the line row by row, its rays stay horizontal.
  data_.SetInt32(1024, 1063);
  ASSERT_TRUE(Build());
  // Ray 56 is the line's last row. Its origin, -L + 2L × 56/57, stops one step short of +L, just
  // as the angular ranges stop short of their ends.
  ExpectNear(Ray(56).origin, Vector(0, -L + 2 * L * 56 / 57, 0));
  EXPECT_EQ(Ray(56).direction.y, 0.0);
}

TEST_F(ScanRayGridTest, DenseSquareHas1146By1146ParallelRaysOnItsSize) {
  data_.SetInt32(1024, 1065);
  // The offset is (5, 6, 7), and the third axis (1, 0, 0) is where the scanner's +z goes, so every
  // parallel ray points along world +x.
  const Matrix placement(Vector(5, 6, 7), Vector(0, 0, -1), Vector(0, 1, 0), Vector(1, 0, 0));
  ASSERT_TRUE(Build(placement));
  ASSERT_EQ(store_.rayCount, 1146 * 1146);
  for (Int64 i = 0; i < store_.rayCount; i += 997)
    ExpectNear(Ray(i).direction, Vector(1, 0, 0));
  ExpectNear(Ray(0).origin, placement * Vector(-100, -100, 0));
  // Origins run from -100 to one step short of +100 on both axes, a step being 200/1146.
  ExpectNear(Ray(store_.rayCount - 1).origin, placement * Vector(100 - 200.0 / 1146, 100 - 200.0 / 1146, 0));
  // It ignores the angles, but not an empty range of them.
  data_.SetFloat(1027, 1.0);
  data_.SetFloat(1028, 1.0);
  EXPECT_FALSE(Build());
  EXPECT_EQ(store_.rayCount, 0);
}

TEST_F(ScanRayGridTest, PlacementMovesOriginsAndTurnsUnitDirectionsWhateverItScales) {
  data_.SetInt32(1024, 1062);
  // With a pure move, origins shift by exactly the offset and directions compare exactly equal.
  data_.SetFloat(1026, 1.0);
  data_.SetFloat(1028, 0.5);
  ASSERT_TRUE(Build());
  const std::vector<ScanRay> plain(store_.rays, store_.rays + store_.rayCount);
  const Vector move(10, -20, 30);
  ASSERT_TRUE(Build(MatrixMove(move)));
  for (Int64 i = 0; i < store_.rayCount; ++i) {
    ExpectNear(Ray(i).origin, plain[static_cast<size_t>(i)].origin + move);
    EXPECT_EQ(Ray(i).direction, plain[static_cast<size_t>(i)].direction);
  }
  // A scanner scaled by 3: the pattern grows with it, the rays still have unit length.
  const Matrix scaled(move, Vector(3, 0, 0), Vector(0, 3, 0), Vector(0, 0, 3));
  ASSERT_TRUE(Build(scaled));
  for (Int64 i = 0; i < store_.rayCount; ++i) {
    ExpectNear(Ray(i).origin, plain[static_cast<size_t>(i)].origin * 3.0 + move, 1e-9);
    // The 1e-12 tolerance allows for the rounding the scaled matrix brings into the directions.
    ExpectNear(Ray(i).direction, plain[static_cast<size_t>(i)].direction, 1e-12);
  }
}

TEST_F(ScanRayGridTest, JitterIsTheSameOnEveryBuildAndNoneKeepsTheGridRegular) {
  // With a range of 1 in 1026 and 0.5 in 1028, regular ray i sits at column i / rows and row i %
  // rows. The 58 columns share the range of 1, so a horizontal step is 1/58, and a vertical step
  // is 0.5 / rows.
  data_.SetInt32(1024, 1061);
  data_.SetFloat(1026, 1.0);
  data_.SetFloat(1027, 0.0);
  data_.SetFloat(1028, 0.5);
  ASSERT_TRUE(Build());
  const std::vector<ScanRay> regular(store_.rays, store_.rays + store_.rayCount);
  const Int32 rows = Read().rows;
  for (size_t i = 0; i < regular.size(); ++i) {
    const auto c = static_cast<Float>(i / static_cast<size_t>(rows));
    const auto r = static_cast<Float>(i % static_cast<size_t>(rows));
    ExpectNear(regular[i].direction, Direction(c / 58.0, 0.5 * r / rows), 1e-12);
  }
  // A value of 0.5 in 1041 turns jitter on. Two builds from the same settings must agree exactly,
  // and every ray must leave its regular place.
  data_.SetFloat(1041, 0.5);
  ASSERT_TRUE(Build());
  const std::vector<ScanRay> jittered(store_.rays, store_.rays + store_.rayCount);
  ASSERT_TRUE(Build());
  Int32 moved = 0;
  for (size_t i = 0; i < regular.size(); ++i) {
    EXPECT_EQ(Ray(static_cast<Int64>(i)).direction, jittered[i].direction);
    if (!(jittered[i].direction == regular[i].direction)) ++moved;
  }
  EXPECT_EQ(moved, static_cast<Int32>(regular.size()));
}

TEST_F(ScanRayGridTest, LineModesHave57RowsPerStepAndDegreeWhateverTheSize) {
  for (const Int32 mode : {1063, 1064}) {
    data_.SetInt32(1024, mode);
    for (const auto& [size, resolution, rows] :
         {std::tuple{200.0, 1.0, 57}, {200.0, 2.0, 114}, {3.0, 1.0, 57}}) {
      data_.SetFloat(1033, size);
      data_.SetFloat(1038, resolution);
      const ScannerSetup setup = Read();
      EXPECT_EQ(setup.rows, rows) << mode << " size " << size << " resolution " << resolution;
      EXPECT_NEAR(setup.lineHalfLength, size * kPi / 180 / resolution * 0.5 * rows, 1e-9);
    }
  }
}

// Settings a user can type that give no grid: each is refused before anything is divided or
// allocated, with a text that says why, and the store stays empty.
TEST_F(ScanRayGridTest, BadSettingsGiveNoRaysAndSayWhy) {
  const Float nan = std::numeric_limits<Float>::quiet_NaN();
  const Float inf = std::numeric_limits<Float>::infinity();
  struct Case {
    const char* what;
    Int32 mode;
    Int32 id;
    GeData value;
    ScanGridProblem problem;
  };
  const Case cases[] = {
      {"resolution 0.5 reads as 0", 1061, 1038, GeData(0.5), ScanGridProblem::kResolutionBelowOne},
      {"resolution 0", 1065, 1038, GeData(0.0), ScanGridProblem::kResolutionBelowOne},
      {"negative resolution", 1061, 1038, GeData(-3.0), ScanGridProblem::kResolutionBelowOne},
      {"resolution not a number", 1065, 1038, GeData(nan), ScanGridProblem::kResolutionBelowOne},
      {"huge resolution", 1061, 1038, GeData(1e9), ScanGridProblem::kTooManyRays},
      {"resolution 1000 on a full sphere", 1062, 1038, GeData(1000.0), ScanGridProblem::kTooManyRays},
      {"square of size 20000", 1065, 1033, GeData(20000.0), ScanGridProblem::kTooManyRays},
      {"square of size 0", 1065, 1033, GeData(0.0), ScanGridProblem::kNoPatternSize},
      {"negative square", 1065, 1033, GeData(-5.0), ScanGridProblem::kNoPatternSize},
      {"line of size 0", 1063, 1033, GeData(0.0), ScanGridProblem::kNoPatternSize},
      {"line of size 0, inward", 1064, 1033, GeData(0.0), ScanGridProblem::kNoPatternSize},
      {"square of size NaN", 1065, 1033, GeData(nan), ScanGridProblem::kNotANumber},
      {"huge square", 1065, 1033, GeData(1e300), ScanGridProblem::kTooManyRays},
      {"angle NaN", 1061, 1025, GeData(nan), ScanGridProblem::kNotANumber},
      {"angle infinite", 1061, 1028, GeData(inf), ScanGridProblem::kNotANumber},
      {"huge angle", 1061, 1026, GeData(1e300), ScanGridProblem::kTooManyRays},
      {"jitter NaN", 1061, 1041, GeData(nan), ScanGridProblem::kNotANumber},
      {"empty horizontal range", 1061, 1026, GeData(0.0), ScanGridProblem::kEmptyHorizontalRange},
      {"empty vertical range", 1064, 1027, GeData(kPi / 2), ScanGridProblem::kEmptyVerticalRange},
      {"no scanner mode", 1061, 1024, GeData(Int32{1066}), ScanGridProblem::kUnknownMode},
      {"negative mode", 1061, 1024, GeData(Int32{-1}), ScanGridProblem::kUnknownMode},
  };
  // Each case starts from a fresh copy of the defaults, so one bad value is all that separates it
  // from a working grid. Read and CountScanRays must agree with the failed build.
  for (const Case& c : cases) {
    BaseContainer defaults;
    WriteParameterDefaults(defaults);
    data_ = defaults;
    data_.SetInt32(1024, c.mode);
    data_.SetData(c.id, c.value);
    EXPECT_FALSE(Build()) << c.what;
    EXPECT_EQ(problem_, c.problem) << c.what;
    EXPECT_EQ(store_.rayCount, 0) << c.what;
    EXPECT_EQ(store_.rays, nullptr) << c.what;
    const ScannerSetup setup = Read();
    EXPECT_EQ(CountScanRays(setup), 0) << c.what;
    // Every problem's text begins with 'No scan: '.
    EXPECT_TRUE(BuildScanDensityText(setup).GetStdString().starts_with("No scan: ")) << c.what;
  }
}

// Rays that would start beyond what the renderer's single-precision tracer takes are refused, whether
// the pattern or the scanner's placement puts them there; a far but traceable scanner still scans.
TEST_F(ScanRayGridTest, RaysStartingBeyondTheTracersReachAreRefused) {
  const Float nan = std::numeric_limits<Float>::quiet_NaN();
  // far places the scanner at 1e19, past the 1e18 named in the text; lost gives it a NaN offset.
  const Matrix far(Vector(1e19, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1));
  const Matrix lost(Vector(0, nan, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1));
  const struct {
    const char* what;
    Int32 mode;
    Float size;
    Matrix placement;
  } cases[] = {
      {"line of 1e19", 1063, 1e19, Matrix()},
      {"inward line at 1e19", 1064, 1e19, Matrix()},
      {"inward sphere of radius 1e19", 1062, 1e19, Matrix()},
      {"scanner placed at 1e19", 1061, 100.0, far},
      {"scanner placed at no number", 1065, 10.0, lost},
  };
  for (const auto& c : cases) {
    WriteParameterDefaults(data_);
    data_.SetInt32(1024, c.mode);
    data_.SetFloat(1033, c.size);
    EXPECT_FALSE(Build(c.placement)) << c.what;
    EXPECT_EQ(problem_, ScanGridProblem::kOutOfReach) << c.what;
    EXPECT_EQ(store_.rayCount, 0) << c.what;
    EXPECT_EQ(store_.rays, nullptr) << c.what;
    // Only the problem is set on this setup, so the text depends on the problem alone.
    ScannerSetup setup;
    setup.problem = problem_;
    EXPECT_EQ(DescribeScanGridProblem(setup),
              String("No scan: a ray starts too far out to be traced (beyond 1e18 or not a number)"));
  }
  // An inward line at size 1e17 stays within reach, and so does a placement at -9e17, still inside
  // 1e18.
  data_.SetInt32(1024, 1064);
  data_.SetFloat(1033, 1e17);
  EXPECT_TRUE(Build());
  EXPECT_TRUE(Build(Matrix(Vector(-9e17, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1))));
}

TEST_F(ScanRayGridTest, GridsBeyondTheMachinesMemoryAreRefused) {
  hostctl::SetMemoryFigures(hostctl::MemoryFigures{256 * 1024, 0});  // a machine of 256 MB
  // The bound is a quarter of the 256 MB divided by the size of one ray.
  const Int64 most = MaxScanRays();
  EXPECT_GT(most, 1036800);
  EXPECT_LE(most, (Int64{256} << 20) / 4 / static_cast<Int64>(sizeof(ScanRay)));
  data_.SetInt32(1024, 1061);
  data_.SetFloat(1038, 4.0);  // 1 036 800 rays fit, with as much memory again for their hits
  EXPECT_TRUE(Build());
  // At resolution 4 there are 1440 × 720 = 1036800 rays, and the hit budget is half the memory
  // less their bytes.
  EXPECT_EQ(store_.hitByteBudget, (Int64{256} << 20) / 2 - 1036800 * static_cast<Int64>(sizeof(ScanRay)));
  data_.SetFloat(1038, 5.0);  // 1 620 000 do not
  EXPECT_FALSE(Build());
  EXPECT_EQ(problem_, ScanGridProblem::kTooManyRays);
  // The text names the most rays this machine can hold.
  EXPECT_EQ(BuildScanDensityText(Read()), String("No scan: more rays than this machine can hold (at most ") +
                                              String::IntToString(most) + ")");
  // Clears the figures so the smaller machine does not carry into later tests.
  hostctl::SetMemoryFigures(std::nullopt);
}

TEST_F(ScanRayGridTest, RaysThatCannotBeAllocatedLeaveTheStoreEmpty) {
  data_.SetInt32(1024, 1061);
  ASSERT_TRUE(Build());
  // The live count after a good build lets the failed rebuild show that the old rays were freed as
  // well.
  const Int64 live = hostctl::LiveAllocationCount();
  hostctl::FailAllocations(0);
  EXPECT_FALSE(Build());
  hostctl::ClearAllocationFailures();
  EXPECT_EQ(problem_, ScanGridProblem::kNoMemory);
  EXPECT_EQ(store_.rayCount, 0);
  EXPECT_LT(hostctl::LiveAllocationCount(), live);  // the previous grid was freed too
}

// Eight render threads take the store's rays at once, marking each ray they take; every ray must be
// taken exactly once.
void TakeOnEightThreads(ScanRayStore& store,
                        const std::function<void(std::vector<std::atomic<Int32>>&)>& take) {
  // One counter per ray, starting at zero; a take adds one to the counter of each ray it gets.
  std::vector<std::atomic<Int32>> taken(static_cast<size_t>(store.rayCount));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] { take(taken); });
  for (std::thread& thread : threads)
    thread.join();
  for (const std::atomic<Int32>& count : taken)
    ASSERT_EQ(count.load(), 1);
}

TEST_F(ScanRayGridTest, RenderThreadsTakeEveryRayExactlyOnce) {
  data_.SetInt32(1024, 1061);
  ASSERT_TRUE(Build());
  TakeOnEightThreads(store_, [&](std::vector<std::atomic<Int32>>& taken) {
    // index starts at -1, and NextScanRay writes the taken ray's index into it; the ray's address
    // must match that index.
    Int64 index = -1;
    while (ScanRay* ray = NextScanRay(store_, &index)) {
      ASSERT_EQ(ray, store_.rays + index);
      taken[static_cast<size_t>(index)].fetch_add(1);
    }
  });
  // Once every ray is taken, a call without an index pointer also gives nullptr.
  EXPECT_EQ(NextScanRay(store_), nullptr);
}

// Every hit that eight threads store is kept, however many hits a ray may have: the budget counts the
// hits stored, not the room a run of rays might need.
TEST_F(ScanRayGridTest, RunsOfRaysReachEveryRayOnceAndTheirHitsAddUp) {
  data_.SetInt32(1024, 1061);
  // With one hit per ray, the totals must not depend on the per-ray limit, from 2 up to
  // 2000000000.
  for (const Int32 maxHits : {2, 16, 2000000000}) {
    ASSERT_TRUE(Build());
    TakeOnEightThreads(store_, [&](std::vector<std::atomic<Int32>>& taken) {
      ScanRayRun run;
      // Runs of at most 64 rays. Each ray gets one hit at a distance equal to its index, so the
      // largest distance and the box's largest x are both rayCount - 1.
      while (TakeScanRayRun(store_, 64, run))
        for (Int64 k = 0; k < run.count; ++k) {
          ASSERT_EQ(run.rays + k, store_.rays + run.first + k);
          taken[static_cast<size_t>(run.first + k)].fetch_add(1);
          const Float d = static_cast<Float>(run.first + k);
          ASSERT_TRUE(
              StoreScanHit(store_, run, run.rays[k], maxHits, {d, Vector(), Vector32()}, Vector(d, 0, 0)));
        }
    });
    EXPECT_EQ(store_.hitTotal, store_.rayCount) << maxHits;
    EXPECT_EQ(store_.storedHits.load(), store_.rayCount) << maxHits;
    EXPECT_FALSE(store_.budgetReached.load()) << maxHits;
    EXPECT_EQ(store_.maxHitDistance, static_cast<Float>(store_.rayCount - 1));
    EXPECT_EQ(store_.box.max.x, static_cast<Float>(store_.rayCount - 1));
  }
}

TEST_F(ScanRayGridTest, HitsAreKeptUpToTheMostPerRayAndCountedInTheStore) {
  data_.SetInt32(1024, 1061);
  // Small ranges in 1026 and 1028 keep the grid to a few rays.
  data_.SetFloat(1026, 0.1);
  data_.SetFloat(1028, 0.1);
  ASSERT_TRUE(Build());
  ScanRayRun run;
  ASSERT_TRUE(TakeScanRayRun(store_, 2, run));
  ASSERT_EQ(run.count, 2);
  ScanRay& first = run.rays[0];
  ScanRay& second = run.rays[1];
  // Twelve hits go to first with a limit of 10: distances 1 to 10 are kept, and the eleventh and
  // twelfth hits are refused.
  for (Int32 k = 0; k < 12; ++k) {
    const Float d = 1.0 + k;
    const Bool kept =
        StoreScanHit(store_, run, first, 10, {d, Vector(0, 1, 0), Vector32(0.5f)}, Vector(0, 0, d));
    EXPECT_EQ(kept, k < 10) << k;
  }
  EXPECT_TRUE(StoreScanHit(store_, run, second, 10, {0.5, Vector(), Vector32()}, Vector(-1, 0, 0)));
  // A limit of 0 refuses any hit, even for a ray that already holds one.
  EXPECT_FALSE(StoreScanHit(store_, run, second, 0, {0.5, Vector(), Vector32()}, Vector(-1, 0, 0)));
  EXPECT_EQ(first.hitCount, 10);
  EXPECT_EQ(first.hits[9].distance, 10.0);
  EXPECT_EQ(second.hitCount, 1);
  // The budget counts each hit as it is stored; the store's figures take the run's hits once it ends.
  EXPECT_EQ(store_.storedHits.load(), 11);
  EXPECT_EQ(store_.hitTotal, 0);
  EndScanRayRun(store_, run);
  EXPECT_EQ(run.count, 0);
  // Once the run ends there are 11 hits in all, and the highest hit index is 9, from first's tenth
  // hit. Distances run from 0.5 to 10, and the box spans from second's (-1, 0, 0) to first's (0,
  // 0, 10).
  EXPECT_EQ(store_.hitTotal, 11);
  EXPECT_EQ(store_.highestHitIndex, 9);
  EXPECT_EQ(store_.minHitDistance, 0.5);
  EXPECT_EQ(store_.maxHitDistance, 10.0);
  ASSERT_TRUE(store_.box.valid);
  EXPECT_EQ(store_.box.min, Vector(-1, 0, 0));
  EXPECT_EQ(store_.box.max, Vector(0, 0, 10));

  // A hit list that cannot be had drops the hit and nothing else.
  ASSERT_TRUE(TakeScanRayRun(store_, 1, run));
  ScanRay& third = run.rays[0];
  hostctl::FailAllocations(0);
  EXPECT_FALSE(StoreScanHit(store_, run, third, 10, {2.0, Vector(), Vector32()}, Vector()));
  hostctl::ClearAllocationFailures();
  // The dropped hit is not counted: storedHits stays at 11 and the budget is not marked as
  // reached.
  EXPECT_EQ(third.hitCount, 0);
  EXPECT_EQ(store_.storedHits.load(), 11);
  EXPECT_FALSE(store_.budgetReached.load());
  // The next run's taking ends this one.
  ASSERT_TRUE(TakeScanRayRun(store_, 1, run));
  EXPECT_EQ(store_.hitTotal, 11);

  // A scan holds no more hits than its budget (at most what a layer can take): the last ones are
  // dropped, and the store says the budget was reached.
  EXPECT_EQ(store_.hitBudget, std::numeric_limits<Int32>::max());
  EXPECT_EQ(store_.hitByteBudget, ScanHitMemory(store_.rayCount));
  // With the budget at 14 and 11 hits stored, three more fit. k = 0, 1 and 2 are kept, alternating
  // between the two rays, and k = 3 is refused and marks the budget reached.
  store_.hitBudget = 14;
  ScanRayRun last;
  ASSERT_TRUE(TakeScanRayRun(store_, 2, last));
  for (Int32 k = 0; k < 4; ++k)
    EXPECT_EQ(StoreScanHit(store_, last, last.rays[k % 2], 10, {1.0, Vector(), Vector32()}, Vector()), k < 3)
        << k;
  EXPECT_TRUE(store_.budgetReached.load());
  // Ending both runs adds their hits: the 11 from before plus 3 gives 14.
  EndScanRayRun(store_, last);
  EndScanRayRun(store_, run);
  EXPECT_EQ(store_.hitTotal, 14);
  EXPECT_EQ(store_.storedHits.load(), 14);

  // FreeScanRays clears every figure along with the rays, and afterwards NextScanRay finds
  // nothing.
  FreeScanRays(store_);
  EXPECT_EQ(store_.rayCount, 0);
  EXPECT_EQ(store_.hitTotal, 0);
  EXPECT_EQ(store_.highestHitIndex, 0);
  EXPECT_EQ(store_.storedHits.load(), 0);
  EXPECT_FALSE(store_.budgetReached.load());
  EXPECT_FALSE(store_.box.valid);
  EXPECT_EQ(NextScanRay(store_), nullptr);
}

// The information text states the grid the scan really casts.
TEST_F(ScanRayGridTest, DensityTextStatesTheRaysOfTheGrid) {
  // At resolution r the grid is 360r × 180r, and the Mpts figure is their product in millions to
  // three places: 720 × 360 = 259200 gives 0.259. The last figure is about 0.1745 / r.
  data_.SetInt32(1024, 1061);
  const struct {
    Float resolution;
    const char* text;
  } cases[] = {
      {1.0, "360 x 180 = 0.065 Mpts @ 0.175 [PtD cm/10m]"},
      {2.0, "720 x 360 = 0.259 Mpts @ 0.087 [PtD cm/10m]"},
      {10.0, "3600 x 1800 = 6.480 Mpts @ 0.017 [PtD cm/10m]"},
  };
  for (const auto& c : cases) {
    data_.SetFloat(1038, c.resolution);
    EXPECT_EQ(BuildScanDensityText(Read()), String(c.text)) << c.resolution;
  }
  data_.SetInt32(1024, 1065);
  data_.SetFloat(1038, 1.0);
  // 1146 × 1146 = 1313316 rays give 1.313 Mpts, with the same 0.175 at resolution 1.
  EXPECT_EQ(BuildScanDensityText(Read()), String("1146 x 1146 = 1.313 Mpts @ 0.175 [PtD cm/10m]"));
  // Mode 0 gives an empty text here as well.
  data_.SetInt32(1024, 0);
  EXPECT_EQ(BuildScanDensityText(Read()), String());
}

}  // namespace
