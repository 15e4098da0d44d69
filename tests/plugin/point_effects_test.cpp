// The display's per-point effects on the CPU: quantizing, sizes with their hide tests, colours, and
// the step function they share.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "breaking_thread.h"
#include "c4d.h"
#include "effects/point_effects.h"
#include "object/object_parameters.h"
#include "registered_object.h"

namespace {

// LinearStep is (x - a) / (b - a) clamped to 0..1. When a equals b it becomes a step: 0 below, 1
// at or above. With a > b it falls: (2, 0, 3) gives -0.5, clamped to 0.
TEST(LinearStep, RampsFromAToBAndStepsWhenTheyMeet) {
  struct Case {
    Float a, b, x, expected;
  };
  const Case cases[] = {
      {1, 1, 0.5, 0}, {1, 1, 1, 1}, {1, 1, 2, 1},   {0, 2, 1, 0.5}, {0, 2, -1, 0},
      {0, 2, 3, 1},   {0, 2, 2, 1}, {2, 0, 1, 0.5}, {2, 0, 3, 0},   {-4, 4, 0, 0.5},
  };
  // EXPECT_DOUBLE_EQ allows a few ulps, so ramp values such as 0.5 need not be bit-exact.
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(LinearStep(c.a, c.b, c.x), c.expected) << c.a << " " << c.b << " " << c.x;
}

class EffectsTest : public RegisteredObjectTest {
 protected:
  // The tests below use axis 0, 1 and 2 for x, y and z and 3 for radial; other values leave points
  // unchanged.
  void SetQuantize(Int32 axis, Float cell, Float strength) {
    Data().SetInt32(objparam::kQuantizeAxis, axis);
    Data().SetFloat(objparam::kQuantizeSize, cell);
    Data().SetFloat(objparam::kQuantizeStrength, strength);
  }

  // Quantizes one point with step 1 and no thread, expecting success.
  Vector QuantizeOne(const Vector& p) {
    Vector q = p;
    EXPECT_TRUE(QuantizePoints(object_, 1, &q, nullptr, 1));
    return q;
  }

  // A box from (0, 0, 0) to (2, 2, 2) with the falloff centre in its middle: half diagonal sqrt(3).
  static BoundingBox CubeBox() {
    BoundingBox box;
    // Growing from an empty box makes it span both corners.
    box.Grow(Vector(0, 0, 0));
    box.Grow(Vector(2, 2, 2));
    return box;
  }

  std::vector<Float32> Sizes(const std::vector<Vector>& positions, const std::vector<Vector32>& colours,
                             const BoundingBox* box, Bool clipTests, const BaseObject* camera = nullptr) {
    // Filled with -1 so an entry the call leaves unwritten stays recognisable.
    std::vector<Float32> sizes(positions.size(), -1.0f);
    EXPECT_TRUE(ComputePointSizes(object_, static_cast<Int>(positions.size()), positions.data(),
                                  colours.data(), sizes.data(), camera, box, nullptr, 1, clipTests));
    return sizes;
  }

  // Hide tests are on by default, as in most size tests.
  Float32 SizeOf(const Vector& p, const Vector32& colour, const BoundingBox* box, Bool clipTests = true) {
    return Sizes({p}, {colour}, box, clipTests)[0];
  }

  // The point defaults to the cube centre (1, 1, 1); the colour is changed in place and returned.
  Vector32 ColourOf(const Vector32& colour, const Vector& p = Vector(1, 1, 1)) {
    Vector32 c = colour;
    const BoundingBox box = CubeBox();
    EXPECT_TRUE(ComputePointColors(object_, 1, &p, &c, &box, nullptr, 1));
    return c;
  }

  Vector GradientAt(Float value) {
    const auto* stored =
        static_cast<const Gradient*>(Data().GetCustomDataType(objparam::kGradient, CUSTOMDATATYPE_GRADIENT));
    EXPECT_NE(stored, nullptr);
    // Returns a zero vector when no gradient is stored, so a failed EXPECT_NE does not go on to
    // dereference null.
    return stored ? stored->CalcGradientPixel(value) : Vector();
  }
};

// ---- quantize ----

TEST_F(EffectsTest, QuantizeWithoutCellSizeChangesNothing) {
  // A cell size of 0 makes QuantizePoints return false and leave the point untouched.
  SetQuantize(1, 0.0, 1.0);
  Vector p(1.2, 3.4, 5.6);
  EXPECT_FALSE(QuantizePoints(object_, 1, &p, nullptr, 1));
  EXPECT_EQ(p, Vector(1.2, 3.4, 5.6));
}

TEST_F(EffectsTest, QuantizeSnapsOnlyTheChosenAxis) {
  const Vector p(1.2, 2.3, 3.4);
  SetQuantize(0, 1.0, 1.0);
  // With cell 1 and strength 1, 1.2 moves to 1.5, the centre of cell [1, 2).
  EXPECT_EQ(QuantizeOne(p), Vector(1.5, 2.3, 3.4));
  SetQuantize(1, 1.0, 1.0);
  EXPECT_EQ(QuantizeOne(p), Vector(1.2, 2.5, 3.4));
  SetQuantize(2, 1.0, 1.0);
  EXPECT_EQ(QuantizeOne(p), Vector(1.2, 2.3, 3.5));
  // An unknown axis leaves the point as it was, yet QuantizeOne still expects the call to succeed.
  SetQuantize(7, 1.0, 1.0);
  EXPECT_EQ(QuantizeOne(p), p);
}

TEST_F(EffectsTest, QuantizeStrengthOneSnapsToTheCellCentreCutTowardZero) {
  SetQuantize(1, 2.0, 1.0);
  // Cell 2: 2.4 / 2 = 1.2 truncates to 1, giving 2 + 1 = 3. -0.6 / 2 truncates to 0, giving 1.
  // -2.5 / 2 = -1.25 truncates to -1, giving -2 + 1 = -1. So values from -2 to 2 share the centre
  // 1.
  const Float cases[][2] = {{2.4, 3.0}, {0.1, 1.0}, {-0.6, 1.0}, {-1.9, 1.0}, {-2.5, -1.0}, {7.99, 7.0}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(QuantizeOne(Vector(0, c[0], 0)).y, c[1]) << c[0];
}

// Strength 0 keeps the value but passes it through Float32, so the result is exactly representable
// in single precision.
TEST_F(EffectsTest, QuantizeStrengthZeroKeepsTheValueInSinglePrecision) {
  SetQuantize(1, 0.5, 0.0);
  for (const Float v : {1.2, -0.3, 1234.567, 0.0}) {
    const Float y = QuantizeOne(Vector(0, v, 0)).y;
    EXPECT_FLOAT_EQ(static_cast<Float32>(y), static_cast<Float32>(v));
    EXPECT_EQ(static_cast<Float>(static_cast<Float32>(y)), y) << "stays a single-precision value";
  }
}

TEST_F(EffectsTest, QuantizeWithANegativeCellSizeSnapsToCellsOfTheSameWidth) {
  // A cell size of -1 gives cells as wide as 1. The exact centres are not pinned; only their
  // spacing and the half offset are.
  SetQuantize(1, -1.0, 1.0);
  const Float a = QuantizeOne(Vector(0, 1.2, 0)).y;
  const Float b = QuantizeOne(Vector(0, 2.7, 0)).y;
  EXPECT_DOUBLE_EQ(b - a, 1.0);
  EXPECT_DOUBLE_EQ(a - std::floor(a), 0.5);
}

TEST_F(EffectsTest, RadialQuantizeSnapsTheDistanceFromTheFalloffCentre) {
  Data().SetVector(objparam::kFalloffCentre, Vector(10, 0, 0));
  SetQuantize(3, 1.0, 1.0);
  EXPECT_EQ(QuantizeOne(Vector(10, 0, 0)), Vector(10, 0, 0));
  const Vector moved = QuantizeOne(Vector(10, 1.2, 0));
  EXPECT_DOUBLE_EQ(moved.y, 1.5);
  EXPECT_DOUBLE_EQ(moved.x, 10.0);
}

TEST_F(EffectsTest, QuantizeMeasuresInTheObjectsSpace) {
  // Global y 1.5 is local 1.2, which snaps to 1.5 and returns to global 1.8. EXPECT_NEAR absorbs
  // the round-off of the transform.
  object_->SetMg(MatrixMove(Vector(0, 0.3, 0)));
  SetQuantize(1, 1.0, 1.0);
  EXPECT_NEAR(QuantizeOne(Vector(0, 1.5, 0)).y, 1.8, 1e-12);
}

TEST_F(EffectsTest, QuantizeWithStepFourChangesEveryFourthPointOnly) {
  SetQuantize(1, 1.0, 1.0);
  std::vector<Vector> points(10, Vector(0, 0.2, 0));
  // Step 4 processes indices 0, 4 and 8 only.
  EXPECT_TRUE(QuantizePoints(object_, 10, points.data(), nullptr, 4));
  for (Int i = 0; i < 10; ++i)
    EXPECT_DOUBLE_EQ(points[i].y, i % 4 == 0 ? 0.5 : 0.2) << i;
}

// The loop polls the thread at index 0 and then every 4096 points, stopping before the polled
// index once a break is seen. Breaking at the first poll changes nothing, while breaking at the
// second keeps points 0 to 4095 done.
TEST_F(EffectsTest, ABreakStopsTheLoopAndKeepsWhatWasDone) {
  SetQuantize(1, 1.0, 1.0);
  std::vector<Vector> points(5000, Vector(0, 0.2, 0));
  BreakingThread atFirst(0);
  EXPECT_FALSE(QuantizePoints(object_, 5000, points.data(), &atFirst, 1));
  EXPECT_DOUBLE_EQ(points[0].y, 0.2);
  BreakingThread atSecond(1);
  EXPECT_FALSE(QuantizePoints(object_, 5000, points.data(), &atSecond, 1));
  EXPECT_EQ(atSecond.Polls(), 2) << "polled at index 0 and 4096 only";
  EXPECT_DOUBLE_EQ(points[4095].y, 0.5);
  EXPECT_DOUBLE_EQ(points[4096].y, 0.2);
  // An ended thread also makes the colour and size loops return false.
  BaseThread ended;
  ended.End();
  std::vector<Vector32> colours(5000);
  EXPECT_FALSE(ComputePointColors(object_, 5000, points.data(), colours.data(), nullptr, &ended, 1));
  std::vector<Float32> sizes(5000);
  EXPECT_FALSE(ComputePointSizes(object_, 5000, points.data(), colours.data(), sizes.data(), nullptr, nullptr,
                                 &ended, 1, true));
}

// ---- sizes ----

TEST_F(EffectsTest, ClipTestsHideAsTheViewDoesWhatLiesOutsideTheBandOrTheSphereButNotTheirBoundaries) {
  // Centre (0, 0, 0), half diagonal 5, band from -4 to 4.
  BoundingBox box;
  box.Grow(Vector(-3, -4, 0));
  box.Grow(Vector(3, 4, 0));
  // With hide tests off, every point keeps the plain size 1, which the second check below relies
  // on.
  const Vector32 white(1, 1, 1);
  struct Case {
    Vector p;
    Float32 clipped;
  };
  // Points on the band's ends (-4, 4) and on the sphere (5 along x, -5 along z) are kept; 0.01
  // beyond them is hidden.
  const Case cases[] = {
      {Vector(0, 0, 0), 1},    {Vector(0, -4, 0), 1},    {Vector(0, -4.01, 0), 0}, {Vector(0, 4, 0), 1},
      {Vector(0, 4.01, 0), 0}, {Vector(0, -3.99, 0), 1}, {Vector(5, 0, 0), 1},     {Vector(5.01, 0, 0), 0},
      {Vector(0, 0, -5), 1},   {Vector(0, 0, -5.01), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SizeOf(c.p, white, &box, true), c.clipped) << c.p.x << " " << c.p.y << " " << c.p.z;
    EXPECT_EQ(SizeOf(c.p, white, &box, false), 1.0f) << c.p.x << " " << c.p.y << " " << c.p.z;
  }
}

TEST_F(EffectsTest, LimitsAreTheViewsBeforeAndAfterTheFirstDraw) {
  const BoundingBox box = CubeBox();
  const Vector32 white(1, 1, 1);
  // Before the first draw the view will take centre, radius and range from the box.
  EXPECT_EQ(SizeOf(Vector(1, 1.5, 1), white, &box), 1.0f);
  // The band runs from 0 to 2, taken from the box. Along x, 2.9 is 1.9 from the centre (1, 1, 1),
  // beyond the radius sqrt(3) of about 1.73.
  EXPECT_EQ(SizeOf(Vector(1, 0, 1), white, &box), 1.0f);
  EXPECT_EQ(SizeOf(Vector(1, -0.1, 1), white, &box), 0.0f);
  EXPECT_EQ(SizeOf(Vector(2.9, 1, 1), white, &box), 0.0f);
  // After it, a height range the user narrowed holds within the box.
  Data().SetBool(objparam::kRefreshRanges, false);
  Data().SetVector(objparam::kFalloffCentre, Vector(1, 1, 1));
  Data().SetFloat(objparam::kClipRadius, std::sqrt(3.0));
  Data().SetFloat(objparam::kHeightRangeLow, 0.5);
  Data().SetFloat(objparam::kHeightRangeHigh, 1.2);
  // 1.5 lies above the narrowed top of 1.2; the bottom 0.5 itself is kept.
  EXPECT_EQ(SizeOf(Vector(1, 1.5, 1), white, &box), 0.0f);
  EXPECT_EQ(SizeOf(Vector(1, 0.6, 1), white, &box), 1.0f);
  EXPECT_EQ(SizeOf(Vector(1, 0.5, 1), white, &box), 1.0f);
  EXPECT_EQ(SizeOf(Vector(1, 0.49, 1), white, &box), 0.0f);
  // A range reaching beyond the box is cut to it.
  Data().SetFloat(objparam::kHeightRangeLow, -10.0);
  // The low end of -10 is cut to the box bottom 0, so -0.01 is hidden and 0 is kept.
  EXPECT_EQ(SizeOf(Vector(1, -0.01, 1), white, &box), 0.0f);
  EXPECT_EQ(SizeOf(Vector(1, 0, 1), white, &box), 1.0f);
}

TEST_F(EffectsTest, AFlatCloudKeepsItsPointsAtTheDefaultSettings) {
  // A box of no height gives a band of no width; at the defaults, points on it keep size 1.
  Data().SetVector(objparam::kFalloffCentre, Vector(1, 5, 1));
  BoundingBox flat;
  flat.Grow(Vector(0, 5, 0));
  flat.Grow(Vector(2, 5, 2));
  const std::vector<Vector> points = {Vector(1, 5, 1), Vector(0.5, 5, 1.5), Vector(1.5, 5, 0.2)};
  const std::vector<Float32> sizes = Sizes(points, std::vector<Vector32>(3, Vector32(1, 1, 1)), &flat, true);
  for (const Float32 size : sizes)
    EXPECT_EQ(size, 1.0f);
  // Its height weight lies in the middle of the band around its height.
  Data().SetInt32(objparam::kSizeMode, 6);
  for (const Float32 size : Sizes(points, std::vector<Vector32>(3, Vector32(1, 1, 1)), &flat, true))
    EXPECT_EQ(size, 0.5f);
  Data().SetInt32(objparam::kColorMode, 6);
  // With no gradient stored, the value mode writes grey, here the height weight 0.5.
  Data().RemoveData(objparam::kGradient);
  Vector32 colour(1, 1, 1);
  ASSERT_TRUE(ComputePointColors(object_, 1, &points[0], &colour, &flat, nullptr, 1));
  EXPECT_EQ(colour, Vector32(0.5f, 0.5f, 0.5f));
  // A cloud with height whose lower and upper fractions meet still hides every point by height.
  BoundingBox box = CubeBox();
  Data().SetVector(objparam::kFalloffCentre, Vector(1, 1, 1));
  Data().SetFloat(objparam::kHeightClipLow, 0.5);
  Data().SetFloat(objparam::kHeightClipHigh, 0.5);
  // Equal lower and upper height fractions of 0.5 hide even the cube's centre point.
  EXPECT_EQ(SizeOf(Vector(1, 1, 1), Vector32(1, 1, 1), &box), 0.0f);
}

TEST_F(EffectsTest, WithoutABoxTheBandAndRadiusComeFromTheParameters) {
  // With no box, the band 10 to 20 and the radius 100 around (0, 15, 0) come straight from these
  // parameters. The radius holds along x and z alike.
  Data().SetFloat(objparam::kHeightRangeLow, 10.0);
  Data().SetFloat(objparam::kHeightRangeHigh, 20.0);
  Data().SetFloat(objparam::kClipRadius, 100.0);
  Data().SetVector(objparam::kFalloffCentre, Vector(0, 15, 0));
  EXPECT_EQ(SizeOf(Vector(0, 15, 0), Vector32(1, 1, 1), nullptr), 1.0f);
  EXPECT_EQ(SizeOf(Vector(0, 10, 0), Vector32(1, 1, 1), nullptr), 1.0f);
  EXPECT_EQ(SizeOf(Vector(0, 9.9, 0), Vector32(1, 1, 1), nullptr), 0.0f);
  EXPECT_EQ(SizeOf(Vector(0, 20, 0), Vector32(1, 1, 1), nullptr), 1.0f);
  EXPECT_EQ(SizeOf(Vector(0, 20.5, 0), Vector32(1, 1, 1), nullptr), 0.0f);
  EXPECT_EQ(SizeOf(Vector(100, 15, 0), Vector32(1, 1, 1), nullptr), 1.0f);
  EXPECT_EQ(SizeOf(Vector(101, 15, 0), Vector32(1, 1, 1), nullptr), 0.0f);
  EXPECT_EQ(SizeOf(Vector(0, 15, 101), Vector32(1, 1, 1), nullptr), 0.0f);
}

TEST_F(EffectsTest, AnInvalidBoxHidesEveryPointWithClipTests) {
  // A default BoundingBox is invalid: with hide tests it hides everything, without them it has no
  // effect.
  const BoundingBox invalid;
  EXPECT_EQ(SizeOf(Vector(0, 0, 0), Vector32(1, 1, 1), &invalid, true), 0.0f);
  EXPECT_EQ(SizeOf(Vector(0, 0, 0), Vector32(1, 1, 1), &invalid, false), 1.0f);
}

TEST_F(EffectsTest, TheGreyBandHidesAPointWhenAnyChannelLiesInIt) {
  Data().SetFloat(objparam::kGreyClipLow, -0.5);  // band [0.25, 0.75]
  Data().SetFloat(objparam::kGreyClipHigh, 0.5);
  const BoundingBox box = CubeBox();
  Data().SetVector(objparam::kFalloffCentre, Vector(1, 1, 1));
  const Vector p(1, 1, 1);
  EXPECT_EQ(SizeOf(p, Vector32(0.5f, 0.9f, 0.9f), &box), 0.0f);
  EXPECT_EQ(SizeOf(p, Vector32(0.9f, 0.9f, 0.25f), &box), 0.0f) << "the band's ends are included";
  EXPECT_EQ(SizeOf(p, Vector32(0.9f, 0.75f, 0.9f), &box), 0.0f);
  EXPECT_EQ(SizeOf(p, Vector32(0.9f, 0.9f, 0.9f), &box), 1.0f);
  EXPECT_EQ(SizeOf(p, Vector32(0.1f, 0.8f, 0.2f), &box), 1.0f);
  // A band of no width is off.
  Data().SetFloat(objparam::kGreyClipHigh, -0.5);
  EXPECT_EQ(SizeOf(p, Vector32(0.25f, 0.25f, 0.25f), &box), 1.0f);
}

TEST_F(EffectsTest, SizeModesWeighThePointSize) {
  Data().SetFloat(objparam::kPointSize, 4.0);
  Data().SetVector(objparam::kFalloffCentre, Vector(1, 1, 1));
  const BoundingBox box = CubeBox();
  const Vector32 colour(0.25f, 0.5f, 0.75f);
  // Height weight: 1 at the bottom of band 0..2 and 0 at its top, so y 0.5 gives 0.75.
  const Vector p(1, 0.5, 1);  // a quarter up the band, at the centre's x and z
  struct Case {
    Int32 mode;
    Bool invert;
    Float32 expected;
  };
  // Mode 1 uses red 0.25, giving 1; 2 uses green, giving 2; 3 uses blue, giving 3. Mode 5 is the
  // channel sum 1.5 times a third, giving 2. Mode 6 is height 0.75, giving 3. Mode 7 is 1 minus
  // distance 0.5 over sqrt(3). Modes 0, 4 and 9 keep the full 4. Invert uses 1 minus the weight:
  // 0.25 becomes 0.75 and 0.75 becomes 0.25.
  const Case cases[] = {
      {0, false, 4.0f},
      {1, false, 1.0f},
      {2, false, 2.0f},
      {3, false, 3.0f},
      {4, false, 4.0f},
      {5, false, static_cast<Float32>(1.5 * 0.33333333 * 4.0)},
      {6, false, 3.0f},
      {9, false, 4.0f},
      {7, false, static_cast<Float32>((1.0 - 0.5 / std::sqrt(3.0)) * 4.0)},
      {1, true, 3.0f},
      {6, true, 1.0f},
  };
  for (const Case& c : cases) {
    Data().SetInt32(objparam::kSizeMode, c.mode);
    Data().SetBool(objparam::kInvertSizeWeight, c.invert);
    EXPECT_FLOAT_EQ(SizeOf(p, colour, &box), c.expected) << c.mode << " " << c.invert;
  }
}

TEST_F(EffectsTest, SizeBoundsNarrowTheSizeOfShownPointsWithoutHidingThem) {
  Data().SetVector(objparam::kFalloffCentre, Vector(1, 1, 1));
  const BoundingBox box = CubeBox();
  Data().SetFloat(objparam::kPointSize, 25.0);
  // 25 is limited to a maximum of 20.
  EXPECT_EQ(SizeOf(Vector(1, 1, 1), Vector32(1, 1, 1), &box), 20.0f);
  Data().SetFloat(objparam::kPointSize, 20.0);
  EXPECT_EQ(SizeOf(Vector(1, 1, 1), Vector32(1, 1, 1), &box), 20.0f);
  Data().SetFloat(objparam::kMinPointSize, 5.0);
  Data().SetInt32(objparam::kSizeMode, 1);
  // Red 0.2 weighs size 1 down to 0.2, and kMinPointSize raises that to 5.
  EXPECT_EQ(SizeOf(Vector(1, 1, 1), Vector32(0.2f, 1, 1), &box), 5.0f);
  // A weight of 0 still hides the point, as the view draws no point of size 0.
  EXPECT_EQ(SizeOf(Vector(1, 1, 1), Vector32(0.0f, 1, 1), &box), 0.0f);
}

TEST_F(EffectsTest, PointSizeIsRoundedUpAsTheViewDrawsIt) {
  Data().SetVector(objparam::kFalloffCentre, Vector(1, 1, 1));
  const BoundingBox box = CubeBox();
  Data().SetFloat(objparam::kPointSize, 2.3);
  // Sizes are rounded up: 2.3 gives 3, and 0.2 gives 1.
  EXPECT_EQ(SizeOf(Vector(1, 1, 1), Vector32(1, 1, 1), &box), 3.0f);
  Data().SetFloat(objparam::kPointSize, 0.2);
  EXPECT_EQ(SizeOf(Vector(1, 1, 1), Vector32(1, 1, 1), &box), 1.0f);
}

TEST_F(EffectsTest, CameraWeightIsNotLimitedAndHidesPointsBeyondTheRadius) {
  Data().SetInt32(objparam::kSizeMode, 8);
  Data().SetVector(objparam::kFalloffCentre, Vector(1, 1, 1));
  const BoundingBox box = CubeBox();
  BaseObject* camera = BaseObject::Alloc(Onull);
  ASSERT_NE(camera, nullptr);
  // The camera stands 3 radii (3 * sqrt(3)) from the cube centre along z.
  camera->SetMg(MatrixMove(Vector(1, 1, 1 + 3 * std::sqrt(3.0))));
  // The second point is 0.5 radii from the camera, so its weight is 1 - 0.5 = 0.5.
  const std::vector<Vector> points = {Vector(1, 1, 1), Vector(1, 1, 1 + 2.5 * std::sqrt(3.0))};
  const std::vector<Vector32> colours(2, Vector32(1, 1, 1));
  const std::vector<Float32> withCamera = Sizes(points, colours, &box, false, camera);
  EXPECT_EQ(withCamera[0], 0.0f) << "weight 1 - 3 = -2: hidden, as the view hides it";
  EXPECT_FLOAT_EQ(withCamera[1], 0.5f);
  // A negative minimum size does not bring back a point whose weight is negative.
  Data().SetFloat(objparam::kMinPointSize, -5.0);
  EXPECT_EQ(Sizes(points, colours, &box, false, camera)[0], 0.0f);
  // Without a camera the weight is measured from the falloff centre.
  EXPECT_FLOAT_EQ(Sizes(points, colours, &box, false)[0], 1.0f);
  BaseObject::Free(camera);
}

TEST_F(EffectsTest, SizesWithStepFourKeepTheOtherEntries) {
  Data().SetVector(objparam::kFalloffCentre, Vector(1, 1, 1));
  const BoundingBox box = CubeBox();
  const std::vector<Vector> points(9, Vector(1, 1, 1));
  const std::vector<Vector32> colours(9, Vector32(1, 1, 1));
  // -7 marks the entries the call must leave alone; with step 4 only indices 0, 4 and 8 are
  // written.
  std::vector<Float32> sizes(9, -7.0f);
  EXPECT_TRUE(ComputePointSizes(object_, 9, points.data(), colours.data(), sizes.data(), nullptr, &box,
                                nullptr, 4, true));
  for (Int i = 0; i < 9; ++i)
    EXPECT_EQ(sizes[i], i % 4 == 0 ? 1.0f : -7.0f) << i;
}

// ---- colours ----

TEST_F(EffectsTest, ColoursNeedAnObjectInADocument) {
  Vector p;
  Vector32 c(0.5f, 0.5f, 0.5f);
  EXPECT_FALSE(ComputePointColors(nullptr, 1, &p, &c, nullptr, nullptr, 1));
  // Never inserted into a document, so the colour pass refuses it just as it refuses null.
  BaseObject* loose = NewObject();
  ASSERT_NE(loose, nullptr);
  EXPECT_FALSE(ComputePointColors(loose, 1, &p, &c, nullptr, nullptr, 1));
  BaseObject::Free(loose);
  // Neither failed call touched the colour.
  EXPECT_EQ(c, Vector32(0.5f, 0.5f, 0.5f));
}

TEST_F(EffectsTest, ModeZeroKeepsTheColourAndStillCorrectsAndClampsIt) {
  EXPECT_EQ(ColourOf(Vector32(0.2f, 0.6f, 1.0f)), Vector32(0.2f, 0.6f, 1.0f));
  Data().SetFloat(objparam::kGamma, 2.0);
  // Gamma 2 raises each channel to the power 1/2: 0.25 becomes 0.5.
  const Vector32 gamma = ColourOf(Vector32(0.25f, 1.0f, 0.0f));
  EXPECT_FLOAT_EQ(gamma.x, 0.5f);
  EXPECT_FLOAT_EQ(gamma.y, 1.0f);
  EXPECT_FLOAT_EQ(gamma.z, 0.0f);
  // Contrast, then gamma, then brightness, then the clamp.
  Data().SetFloat(objparam::kContrast, 1.0);
  Data().SetFloat(objparam::kBrightness, 0.5);
  // Contrast 1 maps x to (x - 0.5) * 2 + 0.5: 0.3 becomes 0.1 and 0.4 becomes 0.3. The square root
  // follows, then brightness multiplies by 1.5. Green: 0.9 becomes 1.3, whose root times 1.5
  // exceeds 1, so it is clamped to 1.
  const Vector32 corrected = ColourOf(Vector32(0.3f, 0.9f, 0.4f));
  EXPECT_FLOAT_EQ(corrected.x, static_cast<Float32>(std::sqrt(0.1) * 1.5));
  EXPECT_FLOAT_EQ(corrected.y, 1.0f);
  EXPECT_FLOAT_EQ(corrected.z, static_cast<Float32>(std::sqrt(0.3) * 1.5));
}

TEST_F(EffectsTest, ValueModesLookUpTheGradient) {
  // With kGradientReversed on, values index the gradient directly.
  Data().SetBool(objparam::kGradientReversed, true);
  const Vector32 colour(0.2f, 0.4f, 0.9f);
  Data().SetInt32(objparam::kColorMode, 1);
  // Mode 1 looks up red and mode 3 blue. The lookup value passes through Float32, hence the casts.
  EXPECT_EQ(ColourOf(colour), Vector32(GradientAt(static_cast<Float32>(0.2))));
  Data().SetInt32(objparam::kColorMode, 3);
  EXPECT_EQ(ColourOf(colour), Vector32(GradientAt(static_cast<Float32>(0.9))));
  Data().SetInt32(objparam::kColorMode, 4);
  const Vector32 mean = ColourOf(colour);
  Data().SetInt32(objparam::kColorMode, 5);
  // Modes 4 and 5 both look up the channel mean for this colour.
  EXPECT_EQ(ColourOf(colour), mean);
  EXPECT_EQ(mean, Vector32(GradientAt((Float{0.2f} + Float{0.4f} + Float{0.9f}) / 3.0)));
}

TEST_F(EffectsTest, WithTheDirectionOffTheGradientIsReadBackwards) {
  Data().SetInt32(objparam::kColorMode, 1);
  // With the direction at its default, the lookup uses 1 - value. 1.5 is limited to 1 before that,
  // so it reads position 0.
  EXPECT_EQ(ColourOf(Vector32(0.25f, 0, 0)), Vector32(GradientAt(0.75)));
  EXPECT_EQ(ColourOf(Vector32(1.5f, 0, 0)), Vector32(GradientAt(0.0))) << "values are limited first";
}

TEST_F(EffectsTest, WithoutAGradientValueModesGiveGreys) {
  Data().RemoveData(objparam::kGradient);
  Data().SetBool(objparam::kGradientReversed, true);
  Data().SetInt32(objparam::kColorMode, 2);
  // Mode 2 writes green 0.3 as grey.
  EXPECT_EQ(ColourOf(Vector32(0.1f, 0.3f, 0.9f)), Vector32(0.3f, 0.3f, 0.3f));
  // Height: 1 at the bottom of the band, 0 at its top; centre distance: 1 at the centre.
  Data().SetVector(objparam::kFalloffCentre, Vector(1, 1, 1));
  Data().SetInt32(objparam::kColorMode, 6);
  // Height in band 0..2 at y 0.5 gives 0.75.
  EXPECT_FLOAT_EQ(ColourOf(Vector32(), Vector(1, 0.5, 1)).x, 0.75f);
  Data().SetInt32(objparam::kColorMode, 7);
  EXPECT_FLOAT_EQ(ColourOf(Vector32(), Vector(1, 1, 1)).x, 1.0f);
  // At (1, 1, 9) the point is 8 from the centre, beyond the radius sqrt(3), so it gives 0.
  EXPECT_FLOAT_EQ(ColourOf(Vector32(), Vector(1, 1, 9)).x, 0.0f);
}

TEST_F(EffectsTest, CameraDistanceColoursMeasureFromTheActiveViewsCamera) {
  Data().RemoveData(objparam::kGradient);
  Data().SetBool(objparam::kGradientReversed, true);
  Data().SetInt32(objparam::kColorMode, 8);
  // The editor camera stands far from the cube.
  EXPECT_FLOAT_EQ(ColourOf(Vector32(), Vector(1, 1, 1)).x, 0.0f);
  BaseObject* camera = BaseObject::Alloc(Ocamera);
  ASSERT_NE(camera, nullptr);
  // The camera must be in document_ and set as the active view's scene camera before the colour
  // pass uses it.
  document_->InsertObject(camera, nullptr, nullptr);
  // A quarter radius from the cube centre, giving 1 - 0.25 = 0.75.
  camera->SetMg(MatrixMove(Vector(1, 1, 1 + std::sqrt(3.0) * 0.25)));
  BaseDraw* view = document_->GetActiveBaseDraw();
  ASSERT_NE(view, nullptr);
  view->SetSceneCamera(camera);
  EXPECT_FLOAT_EQ(ColourOf(Vector32(), Vector(1, 1, 1)).x, 0.75f);
  // Measured in the object's space: an object scaled by 2 halves the distance against the radius.
  object_->SetMg(MatrixScale(Vector(2, 2, 2)));
  EXPECT_FLOAT_EQ(ColourOf(Vector32(), Vector(1, 1, 1)).x, 0.875f);
}

TEST_F(EffectsTest, ColoursWithStepFourKeepTheOtherEntries) {
  Data().SetFloat(objparam::kGamma, 2.0);
  const std::vector<Vector> points(6);
  std::vector<Vector32> colours(6, Vector32(0.25f, 0.25f, 0.25f));
  // No box and no thread; gamma 2 turns 0.25 into 0.5 only at indices 0 and 4.
  EXPECT_TRUE(ComputePointColors(object_, 6, points.data(), colours.data(), nullptr, nullptr, 4));
  for (Int i = 0; i < 6; ++i)
    EXPECT_FLOAT_EQ(colours[i].x, i % 4 == 0 ? 0.5f : 0.25f) << i;
}

}  // namespace
