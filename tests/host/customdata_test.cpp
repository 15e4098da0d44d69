// The host's custom parameter kinds: gradients, spline curves, bitmap buttons and unit scales.
#include <gtest/gtest.h>

#include "c4d.h"
#include "host/hostctl.h"

namespace {

// The expected value for smooth and cubic blends; Smoothstep(0.25) = 0.0625 * (3 - 0.5) = 0.15625.
Float Smoothstep(Float t) {
  return t * t * (3.0 - 2.0 * t);
}

// Unless told otherwise, a knot blends linearly, with a middle bias of 0.5 and unit brightness.
GradientKnot Knot(Float pos, const Vector& col, Int32 interpolation = INTERPOLATION_LINEAR, Float bias = 0.5,
                  Float brightness = 1.0) {
  GradientKnot knot;
  knot.pos = pos;
  knot.col = col;
  knot.interpolation = interpolation;
  knot.bias = bias;
  knot.brightness = brightness;
  return knot;
}

// One blend expectation: the left knot's interpolation and bias, the position sampled and the
// value expected.
struct BlendCase {
  const char* what;
  Int32 interpolation;
  Float bias;
  Float pos;
  Float expected;  // every channel, between a black knot at 0 and a white knot at 1
};

TEST(GradientTest, TheLeftKnotsInterpolationBlendsTowardsTheRightKnot) {
  const BlendCase cases[] = {
      {"none holds the left colour", INTERPOLATION_NONE, 0.5, 0.99, 0.0},
      {"linear", INTERPOLATION_LINEAR, 0.5, 0.25, 0.25},
      {"smooth", INTERPOLATION_SMOOTH, 0.5, 0.25, Smoothstep(0.25)},
      {"smooth ignores the bias", INTERPOLATION_SMOOTH, 0.2, 0.5, 0.5},
      {"cubic without bias is smooth", INTERPOLATION_CUBIC, 0.5, 0.25, Smoothstep(0.25)},
      {"cubic bias moves the middle", INTERPOLATION_CUBIC, 0.25, 0.5, Smoothstep(0.25)},
      {"cubic bias, other side", INTERPOLATION_CUBICBIAS, 0.75, 0.5, Smoothstep(0.75)},
      {"cubic bias away from the middle", INTERPOLATION_CUBICBIAS, 0.25, 0.25, Smoothstep(0.0625)},
  };
  for (const BlendCase& c : cases) {
    SCOPED_TRACE(c.what);
    Gradient gradient;
    gradient.InsertKnot(Knot(0.0, Vector(0, 0, 0), c.interpolation, c.bias));
    // The right knot uses INTERPOLATION_NONE, so any blend the cases see comes from the left
    // knot's setting.
    gradient.InsertKnot(Knot(1.0, Vector(1, 1, 1), INTERPOLATION_NONE));
    // The gradient is only sampled after InitRender has succeeded.
    ASSERT_TRUE(gradient.InitRender(InitRenderStruct()));
    const Vector colour = gradient.CalcGradientPixel(c.pos);
    // The knots are grey, so checking x and z covers every channel.
    EXPECT_NEAR(colour.x, c.expected, 1e-12);
    EXPECT_NEAR(colour.z, c.expected, 1e-12);
  }
}

// Brightness scales a knot's colour: red at brightness 2 gives (2, 0, 0) and blue at 0.5 gives (0,
// 0, 0.5). Sampling works by position even though the knots were inserted out of order.
TEST(GradientTest, KnotsAreSortedByPositionAndTheEndsAreHeld) {
  Gradient gradient;
  gradient.InsertKnot(Knot(0.75, Vector(0, 0, 1), INTERPOLATION_LINEAR, 0.5, 0.5));
  gradient.InsertKnot(Knot(0.25, Vector(1, 0, 0), INTERPOLATION_LINEAR, 0.5, 2.0));
  ASSERT_TRUE(gradient.InitRender(InitRenderStruct()));
  EXPECT_EQ(gradient.CalcGradientPixel(-1.0), Vector(2, 0, 0));
  EXPECT_EQ(gradient.CalcGradientPixel(0.25), Vector(2, 0, 0));
  // Halfway between the knots at 0.25 and 0.75, linear blending averages (2, 0, 0) and (0, 0, 0.5)
  // into (1, 0, 0.25).
  EXPECT_EQ(gradient.CalcGradientPixel(0.5), Vector(1, 0, 0.25));
  EXPECT_EQ(gradient.CalcGradientPixel(0.75), Vector(0, 0, 0.5));
  EXPECT_EQ(gradient.CalcGradientPixel(5.0), Vector(0, 0, 0.5));
  // The knots themselves keep the order they were inserted in.
  EXPECT_EQ(gradient.GetKnot(0).pos, 0.75);
  gradient.FreeRender();
}

// An empty gradient gives black, and a single knot gives its own colour everywhere.
TEST(GradientTest, DegenerateGradients) {
  Gradient empty;
  ASSERT_TRUE(empty.InitRender(InitRenderStruct()));
  EXPECT_EQ(empty.CalcGradientPixel(0.5), Vector(0, 0, 0));

  Gradient single;
  single.InsertKnot(Knot(0.3, Vector(0.1, 0.2, 0.3)));
  ASSERT_TRUE(single.InitRender(InitRenderStruct()));
  EXPECT_EQ(single.CalcGradientPixel(0.0), Vector(0.1, 0.2, 0.3));
  EXPECT_EQ(single.CalcGradientPixel(1.0), Vector(0.1, 0.2, 0.3));

  // With two knots at the same position, the first inserted colours everything left of it and the
  // second everything right of it.
  Gradient sharedPosition;
  sharedPosition.InsertKnot(Knot(0.5, Vector(1, 0, 0)));
  sharedPosition.InsertKnot(Knot(0.5, Vector(0, 1, 0)));
  ASSERT_TRUE(sharedPosition.InitRender(InitRenderStruct()));
  EXPECT_EQ(sharedPosition.CalcGradientPixel(0.25), Vector(1, 0, 0));
  EXPECT_EQ(sharedPosition.CalcGradientPixel(0.75), Vector(0, 1, 0));

  Gradient damaged;
  // A knot at a NaN position must not stop the knot at 0 from colouring the left end.
  damaged.InsertKnot(Knot(std::nan(""), Vector(1, 1, 1)));
  damaged.InsertKnot(Knot(0.0, Vector(0, 0, 0)));
  ASSERT_TRUE(damaged.InitRender(InitRenderStruct()));
  EXPECT_EQ(damaged.CalcGradientPixel(-1.0), Vector(0, 0, 0));
  damaged.CalcGradientPixel(std::nan(""));  // answers something, and does not fail
}

// InsertKnot returns the new knot's index. Reading an index out of range gives a default knot, and
// removing one returns false. Free also nulls the pointer it was given.
TEST(GradientTest, KnotEditingAndHostAllocation) {
  Gradient* gradient = Gradient::Alloc();
  ASSERT_NE(gradient, nullptr);
  EXPECT_EQ(gradient->InsertKnot(Knot(0.0, Vector(1, 0, 0))), 0);
  EXPECT_EQ(gradient->InsertKnot(Knot(1.0, Vector(0, 1, 0))), 1);
  gradient->SetKnot(1, Knot(0.5, Vector(0, 0, 1)));
  EXPECT_EQ(gradient->GetKnot(1).col, Vector(0, 0, 1));
  EXPECT_EQ(gradient->GetKnot(7), GradientKnot());
  EXPECT_FALSE(gradient->RemoveKnot(2));
  EXPECT_TRUE(gradient->RemoveKnot(0));
  EXPECT_EQ(gradient->GetKnotCount(), 1);
  Gradient::Free(gradient);
  EXPECT_EQ(gradient, nullptr);

  // While allocations are made to fail, both Alloc calls must answer null. The failures are
  // cleared so they do not reach later tests.
  hostctl::FailAllocations(0, 2);
  EXPECT_EQ(Gradient::Alloc(), nullptr);
  EXPECT_EQ(SplineData::Alloc(), nullptr);
  hostctl::ClearAllocationFailures();
}

// An empty curve reads 0. InsertKnot returns the sorted index: x 1.0 goes to 0, then x 0.0 takes 0
// and moves it to 1, then x 0.5 lands at 1 between them.
TEST(SplineDataTest, KnotsAreKeptInXOrderAndTheCurveIsLinearBetweenThem) {
  SplineData* spline = SplineData::Alloc();
  ASSERT_NE(spline, nullptr);
  EXPECT_EQ(spline->GetPoint(0.5), 0.0);
  EXPECT_EQ(spline->InsertKnot(1.0, 1.0), 0);
  EXPECT_EQ(spline->InsertKnot(0.0, 1.0), 0);
  EXPECT_EQ(spline->InsertKnot(0.5, 0.0, INTERPOLATION_LINEAR), 1);
  ASSERT_EQ(spline->GetKnotCount(), 3);
  EXPECT_EQ(spline->GetKnot(1)->vPos, Vector(0.5, 0.0, 0.0));
  EXPECT_EQ(spline->GetKnot(1)->interpol, INTERPOLATION_LINEAR);
  EXPECT_EQ(spline->GetKnot(3), nullptr);

  // Between the knots (0, 1), (0.5, 0) and (1, 1) the curve is linear: x 0.25 gives 0.5 and x
  // 0.875 gives 0.75. Past either end, the end value holds.
  const std::pair<Float, Float> samples[] = {{-1.0, 1.0}, {0.0, 1.0},    {0.25, 0.5},
                                             {0.5, 0.0},  {0.875, 0.75}, {3.0, 1.0}};
  for (const auto& [x, y] : samples)
    EXPECT_DOUBLE_EQ(spline->GetPoint(x), y) << "x = " << x;
  spline->DeleteAllPoints();
  EXPECT_EQ(spline->GetKnotCount(), 0);
  SplineData::Free(spline);
}

TEST(UnitScaleDataTest, MetresPerUnit) {
  const std::pair<DOCUMENT_UNIT, Float> units[] = {
      {DOCUMENT_UNIT::KM, 1000.0},     {DOCUMENT_UNIT::M, 1.0},       {DOCUMENT_UNIT::CM, 0.01},
      {DOCUMENT_UNIT::MM, 0.001},      {DOCUMENT_UNIT::MICRO, 1e-6},  {DOCUMENT_UNIT::NM, 1e-9},
      {DOCUMENT_UNIT::MILE, 1609.344}, {DOCUMENT_UNIT::YARD, 0.9144}, {DOCUMENT_UNIT::FOOT, 0.3048},
      {DOCUMENT_UNIT::INCH, 0.0254},
  };
  for (const auto& [unit, metres] : units) {
    // GetMetres is the scale times the metres per unit, so 2.5 km gives 2500.
    EXPECT_DOUBLE_EQ(UnitScaleData(1.0, unit).GetMetres(), metres) << static_cast<Int32>(unit);
    EXPECT_DOUBLE_EQ(UnitScaleData(2.5, unit).GetMetres(), 2.5 * metres) << static_cast<Int32>(unit);
  }
}

// The factor is the source length in metres over the target's: 1 m in cm gives 100, and 2 km in
// miles gives 2000 / 1609.344.
TEST(UnitScaleDataTest, TransformationFactorTurnsLengthsOfOneScaleIntoTheOther) {
  Float factor = -1.0;
  ASSERT_TRUE(CalculateTransformationFactor(UnitScaleData(1.0, DOCUMENT_UNIT::M),
                                            UnitScaleData(1.0, DOCUMENT_UNIT::CM), factor));
  EXPECT_DOUBLE_EQ(factor, 100.0);
  ASSERT_TRUE(CalculateTransformationFactor(UnitScaleData(2.0, DOCUMENT_UNIT::KM),
                                            UnitScaleData(1.0, DOCUMENT_UNIT::MILE), factor));
  EXPECT_DOUBLE_EQ(factor, 2000.0 / 1609.344);
  factor = -1.0;
  // A target scale of zero fails and leaves the factor as it was.
  EXPECT_FALSE(CalculateTransformationFactor(UnitScaleData(1.0, DOCUMENT_UNIT::M),
                                             UnitScaleData(0.0, DOCUMENT_UNIT::M), factor));
  EXPECT_EQ(factor, -1.0);
}

// The button refers to the node without owning it; once the object is freed, GetNode answers null
// instead of the freed pointer.
TEST(BitmapButtonStructTest, TheNodeIsHeldWithoutDangling) {
  BaseObject* op = BaseObject::Alloc(Onull);
  ASSERT_NE(op, nullptr);
  const BitmapButtonStruct button(op, DescID(1274), 0);
  EXPECT_EQ(button.GetNode(), op);
  EXPECT_EQ(button.GetDescId(), DescID(1274));
  BaseObject::Free(op);
  EXPECT_EQ(button.GetNode(), nullptr);
}

// Each kind id makes an object of that kind that equals its own clone, and an unknown id makes
// nothing.
TEST(CustomDataTest, MakeCloneAndCompareByKind) {
  for (const Int32 id : {CUSTOMDATATYPE_GRADIENT, CUSTOMDATATYPE_SPLINE, CUSTOMDATATYPE_BITMAPBUTTON,
                         CUSTOMDATATYPE_UNITSCALE}) {
    const std::unique_ptr<CustomDataType> made = MakeCustomData(id);
    ASSERT_NE(made, nullptr) << id;
    EXPECT_EQ(made->GetCustomTypeId(), id);
    EXPECT_TRUE(made->Clone()->IsEqual(*made));
  }
  EXPECT_EQ(MakeCustomData(12345), nullptr);

  Gradient a;
  a.InsertKnot(Knot(0.0, Vector(1, 0, 0)));
  const std::unique_ptr<CustomDataType> copy = a.Clone();
  EXPECT_TRUE(copy->IsEqual(a));
  // The clone does not follow later edits to the original, so changing the knot breaks equality.
  a.SetKnot(0, Knot(0.0, Vector(0, 1, 0)));
  EXPECT_FALSE(copy->IsEqual(a));
  // Objects of different kinds are never equal, and neither are objects of one kind that differ in
  // unit or in the button's last argument.
  EXPECT_FALSE(a.IsEqual(SplineData()));
  EXPECT_FALSE(UnitScaleData(1.0, DOCUMENT_UNIT::M).IsEqual(UnitScaleData(1.0, DOCUMENT_UNIT::CM)));
  EXPECT_FALSE(BitmapButtonStruct(nullptr, DescID(1), 0).IsEqual(BitmapButtonStruct(nullptr, DescID(1), 1)));
}

}  // namespace
