// The point program on the real driver: where points land, which are hidden, how they are coloured
// and how large they are.
#include <algorithm>

#include "viewport/point_program.h"
#include "viewport/point_uniforms.h"
#include "viewport_fixture.h"

namespace {

using viewportfixture::CloudPoint;
using viewportfixture::LayerPoints;
using viewportfixture::Row;

class PointProgramTest : public viewportfixture::ViewportTest {
 protected:
  // A cross of five points: the centre, two at the sides and one above and one below it. The one
  // below marks the bottom of the height range.
  BaseObject* AddCross(const Vector32& centreColour = Vector32(1.0f, 0.5f, 0.0f)) {
    BaseObject* op = AddCloud({{0,
                                {{Vector(0, 0, 0), centreColour},
                                 {Vector(-20, 0, 0), Vector32(1.0f)},
                                 {Vector(20, 0, 0), Vector32(1.0f)},
                                 {Vector(0, 20, 0), Vector32(1.0f)},
                                 {Vector(0, -20, 0), Vector32(1.0f)}}}});
    Data(op).SetFloat(objparam::kPointSize, 3.0);
    Data(op).SetFloat(objparam::kClipRadiusFactor, 2.0);  // the radius test keeps the far points
    return op;
  }
};

TEST_F(PointProgramTest, TheProgramCompilesAndAPointLandsAtItsPixelInItsColour) {
  BaseObject* op = AddCross();
  op->SetMg(MatrixMove(Vector(5, 3, 0)));
  ASSERT_TRUE(Draw());
  EXPECT_TRUE(GlErrorLines().empty());
  EXPECT_TRUE(Holds(PixelAt(Vector(5, 3, 0)), Vector(1.0, 0.5, 0.0)));
  // A point of size 3 covers its neighbours and no more.
  const auto [x, y] = PixelOf(Vector(5, 3, 0));
  EXPECT_TRUE(Holds(hostview::ReadPixel(view_, x + 1, y - 1), Vector(1.0, 0.5, 0.0)));
  EXPECT_EQ(hostview::ReadPixel(view_, x + 2, y), Background());
  EXPECT_TRUE(Shown(Vector(25, 3, 0)));
  EXPECT_TRUE(Shown(Vector(5, 23, 0)));
}

TEST_F(PointProgramTest, TheBandShowsItsLimitsHidesWhatLiesBeyondAndCutsByItsFractions) {
  BaseObject* op = AddCross();
  ASSERT_TRUE(Draw());
  EXPECT_TRUE(Shown(Vector(0, -20, 0)));  // exactly at the bottom: the lower limit hides only what lies below
  EXPECT_TRUE(Shown(Vector(0, 20, 0)));
  // The range is [-20, 20] now; a band from 0.6 of it hides the middle row too.
  EXPECT_EQ(Data(op).GetFloat(objparam::kHeightRangeLow), -20.0);
  Data(op).SetFloat(objparam::kHeightClipLow, 0.6);
  ASSERT_TRUE(Draw());
  EXPECT_FALSE(Shown(Vector(0, -20, 0)));
  EXPECT_FALSE(Shown(Vector(0, 0, 0)));
  EXPECT_TRUE(Shown(Vector(0, 20, 0)));
  // A band from the middle row keeps that row.
  Data(op).SetFloat(objparam::kHeightClipLow, 0.5);
  ASSERT_TRUE(Draw());
  EXPECT_TRUE(Shown(Vector(0, 0, 0)));
  EXPECT_FALSE(Shown(Vector(0, -20, 0)));
  Data(op).SetFloat(objparam::kHeightClipLow, 0.0);
  Data(op).SetFloat(objparam::kHeightClipHigh, 0.4);
  ASSERT_TRUE(Draw());
  EXPECT_FALSE(Shown(Vector(0, 20, 0)));
  EXPECT_FALSE(Shown(Vector(0, 0, 0)));
  EXPECT_TRUE(Shown(Vector(0, -20, 0)));
}

TEST_F(PointProgramTest, AFlatCloudStaysVisibleWithFiniteWeights) {
  // Every point at one height, as a floor or a 2D scan: the height range has no height.
  BaseObject* op = AddCloud({{0, Row(5, 7.0, 10.0)}});
  Data(op).SetFloat(objparam::kPointSize, 3.0);
  Data(op).SetFloat(objparam::kClipRadiusFactor, 2.0);
  ASSERT_TRUE(Draw());
  EXPECT_EQ(Data(op).GetFloat(objparam::kHeightRangeLow), Data(op).GetFloat(objparam::kHeightRangeHigh));
  for (const CloudPoint& point : Row(5, 7.0, 10.0))
    EXPECT_TRUE(Shown(point.position));
  // The height weight is defined (0.5): a gradient from black to white shows middle grey.
  Data(op).SetInt32(objparam::kColorMode, 6);
  ASSERT_TRUE(Draw());
  const hostview::Pixel pixel = PixelAt(Vector(0, 7, 0));
  EXPECT_GT(pixel.r, 40);
  EXPECT_LT(pixel.r, 250);
  // Size by height: half the point size, never nothing.
  Data(op).SetInt32(objparam::kColorMode, 0);
  Data(op).SetInt32(objparam::kSizeMode, 6);
  Data(op).SetFloat(objparam::kPointSize, 6.0);
  ASSERT_TRUE(Draw());
  EXPECT_TRUE(Shown(Vector(0, 7, 0)));
}

TEST_F(PointProgramTest, TheClipRadiusAroundTheFalloffCentreHidesFarPoints) {
  BaseObject* op = AddCloud({{0, Row(5, 0.0, 10.0)}, {0, {{Vector(0, 30, 0)}}}});
  Data(op).SetFloat(objparam::kPointSize, 3.0);
  Data(op).SetFloat(objparam::kHeightClipLow, -1.0);  // keep the bottom row
  ASSERT_TRUE(Draw());
  // Centre (0, 15, 0); the radius reaches the box corners (sqrt(20^2 + 15^2) = 25).
  EXPECT_EQ(Data(op).GetVector(objparam::kFalloffCentre), Vector(0, 15, 0));
  EXPECT_NEAR(Data(op).GetFloat(objparam::kClipRadius), 25.0, 1e-9);
  Data(op).SetFloat(objparam::kClipRadiusFactor, 0.8);  // 20 units
  ASSERT_TRUE(Draw());
  EXPECT_TRUE(Shown(Vector(0, 0, 0)));    // 15 away
  EXPECT_TRUE(Shown(Vector(10, 0, 0)));   // 18 away
  EXPECT_FALSE(Shown(Vector(20, 0, 0)));  // 25 away
  EXPECT_TRUE(Shown(Vector(0, 30, 0)));
}

TEST_F(PointProgramTest, HiddenClassesVanishAndShownClassesTakeTheirColour) {
  BaseObject* op = AddCloud({{0, {{Vector(-10, 0, 0)}}},
                             {1, {{Vector(10, 0, 0)}}},
                             {2, {{Vector(0, 10, 0)}}},
                             {0, {{Vector(0, -10, 0)}}}});
  Data(op).SetFloat(objparam::kPointSize, 3.0);
  Data(op).SetFloat(objparam::kClipRadiusFactor, 2.0);
  Data(op).SetBool(objparam::kClassShownFirst + 1, false);
  Data(op).SetVector(objparam::kClassColourFirst + 0, Vector(0, 1, 0));
  Data(op).SetVector(objparam::kClassColourFirst + 2, Vector(0, 0, 1));
  ASSERT_TRUE(Draw());
  EXPECT_TRUE(Holds(PixelAt(Vector(-10, 0, 0)), Vector(0, 1, 0)));
  EXPECT_FALSE(Shown(Vector(10, 0, 0)));
  EXPECT_TRUE(Holds(PixelAt(Vector(0, 10, 0)), Vector(0, 0, 1)));
}

TEST_F(PointProgramTest, ASingleClassKeepsItsOwnColoursAndAClassOutsideTheTableIsNotLookedUp) {
  BaseObject* single = AddCloud({{3, {{Vector(-10, 0, 0), Vector32(1, 0, 0)}, {Vector(-10, -10, 0)}}}});
  Data(single).SetBool(objparam::kClassShownFirst + 3, false);
  Data(single).SetFloat(objparam::kPointSize, 3.0);
  Data(single).SetFloat(objparam::kClipRadiusFactor, 2.0);
  BaseObject* outside =
      AddCloud({{40, {{Vector(10, 0, 0), Vector32(1, 0, 1)}}}, {0, {{Vector(10, -10, 0)}}}});
  Data(outside).SetFloat(objparam::kPointSize, 3.0);
  Data(outside).SetFloat(objparam::kClipRadiusFactor, 2.0);
  ASSERT_TRUE(Draw());
  EXPECT_TRUE(Holds(PixelAt(Vector(-10, 0, 0)), Vector(1, 0, 0)));
  EXPECT_TRUE(Holds(PixelAt(Vector(10, 0, 0)), Vector(1, 0, 1)));
}

TEST_F(PointProgramTest, TheGreyBandHidesAPointWithAnyChannelInsideIt) {
  BaseObject* op = AddCloud({{0,
                              {{Vector(-10, 0, 0), Vector32(0.6f, 0.0f, 0.0f)},
                               {Vector(10, 0, 0), Vector32(0.9f, 0.95f, 0.0f)},
                               {Vector(0, -10, 0)},
                               {Vector(0, 10, 0), Vector32(0.0f, 0.0f, 0.75f)}}}});
  Data(op).SetFloat(objparam::kPointSize, 3.0);
  Data(op).SetFloat(objparam::kClipRadiusFactor, 2.0);
  // Band [0.5, 0.75]: -1 * 0.5 + 0.5 and 0.5 * 0.5 + 0.5, bounds included.
  Data(op).SetFloat(objparam::kGreyClipLow, 0.0);
  Data(op).SetFloat(objparam::kGreyClipHigh, 0.5);
  ASSERT_TRUE(Draw());
  EXPECT_FALSE(Shown(Vector(-10, 0, 0)));  // red inside, green and blue outside
  EXPECT_TRUE(Shown(Vector(10, 0, 0)));
  EXPECT_FALSE(Shown(Vector(0, 10, 0)));  // blue on the upper bound
}

TEST_F(PointProgramTest, QuantizeSnapsACoordinateToItsCell) {
  BaseObject* op =
      AddCloud({{0, {{Vector(12, 2, 0)}, {Vector(-3, 2, 0)}, {Vector(0, -30, 0)}, {Vector(0, 30, 0)}}}});
  Data(op).SetFloat(objparam::kPointSize, 1.0);
  Data(op).SetFloat(objparam::kClipRadiusFactor, 2.0);
  Data(op).SetInt32(objparam::kQuantizeAxis, 0);
  Data(op).SetFloat(objparam::kQuantizeSize, 10.0);
  Data(op).SetFloat(objparam::kQuantizeStrength, 1.0);  // strength 0: onto the cell's centre
  ASSERT_TRUE(Draw());
  // 12 = 1.2 cells lands on 15; -3 = -0.3 cells on +5 (the cell index is cut toward zero).
  EXPECT_TRUE(Shown(Vector(15, 2, 0)));
  EXPECT_FALSE(Shown(Vector(12, 2, 0)));
  EXPECT_TRUE(Shown(Vector(5, 2, 0)));
  EXPECT_FALSE(Shown(Vector(-3, 2, 0)));
  Data(op).SetFloat(objparam::kQuantizeStrength, 0.0);  // strength 1: where it was
  ASSERT_TRUE(Draw());
  EXPECT_TRUE(Shown(Vector(12, 2, 0)));
  EXPECT_FALSE(Shown(Vector(15, 2, 0)));
}

// A gradient from black (0) to white (1); sampled reversed, so a value v shows about 1 - v.
void SetBlackToWhiteGradient(BaseContainer& data) {
  Gradient* gradient = Gradient::Alloc();
  gradient->InsertKnot({Vector(0, 0, 0), 1.0, 0.0, 0.5, 0, INTERPOLATION_LINEAR});
  gradient->InsertKnot({Vector(1, 1, 1), 1.0, 1.0, 0.5, 1, INTERPOLATION_LINEAR});
  data.SetData(objparam::kGradient, GeData(CUSTOMDATATYPE_GRADIENT, *gradient));
  Gradient::Free(gradient);
}

TEST_F(PointProgramTest, ColourModesPickTheColourFromTheGradient) {
  // Height range [0, 40] from the points at y 0 and 40 (the one at 0 is hidden); probe at y 10.
  const Vector probe(0, 10, 30);
  BaseObject* op =
      AddCloud({{0, {{probe, Vector32(0.25f, 0.5f, 0.75f)}, {Vector(-40, 0, 0)}, {Vector(40, 40, 60)}}}});
  Data(op).SetFloat(objparam::kPointSize, 3.0);
  Data(op).SetFloat(objparam::kClipRadiusFactor, 1.0);
  SetBlackToWhiteGradient(Data(op));
  ASSERT_TRUE(Draw());
  const Vector centre = Data(op).GetVector(objparam::kFalloffCentre);
  const Float radius = Data(op).GetFloat(objparam::kClipRadius);
  const Vector camera = view_->GetMg().off;
  const Float heightWeight = 1.0 - 10.0 / 40.0;
  const Float centreWeight = 1.0 - (probe - centre).GetLength() / radius;
  const Float cameraWeight = 1.0 - std::min(1.0, (probe - camera).GetLength() / radius);
  const std::vector<std::pair<Int32, Float>> modes = {{1, 0.25},         {2, 0.5},         {3, 0.75},
                                                      {4, 0.5},          {5, 0.5},         {6, heightWeight},
                                                      {7, centreWeight}, {8, cameraWeight}};
  for (const auto& [mode, value] : modes) {
    Data(op).SetInt32(objparam::kColorMode, mode);
    ASSERT_TRUE(Draw());
    // Entry floor(256 v) is the gradient at 1 - floor(256 v) / 256, mixed with the next one.
    const Float t = std::clamp(value * 256.0, 0.0, 255.0);
    const Float expected = 1.0 - t / 256.0;
    EXPECT_TRUE(Holds(PixelAt(probe), Vector(expected), 2)) << "mode " << mode << " value " << value;
  }
  Data(op).SetInt32(objparam::kColorMode, 9);  // any other mode keeps the colour
  ASSERT_TRUE(Draw());
  EXPECT_TRUE(Holds(PixelAt(probe), Vector(0.25, 0.5, 0.75)));
}

TEST_F(PointProgramTest, ContrastBrightnessAndGammaCorrectTheColour) {
  const Vector probe(0, 10, 0);
  BaseObject* op =
      AddCloud({{0, {{probe, Vector32(0.25f, 0.5f, 0.625f)}, {Vector(-40, 0, 0)}, {Vector(40, 40, 0)}}}});
  Data(op).SetFloat(objparam::kPointSize, 3.0);
  Data(op).SetFloat(objparam::kClipRadiusFactor, 1.0);
  struct Case {
    Float contrast, brightness, gamma;
    Vector expected;
  };
  const std::vector<Case> cases = {
      {1.0, 0.0, 1.0, Vector(0.0, 0.5, 0.75)},          // contrast 2: (c - 0.5) * 2 + 0.5, clamped
      {0.0, -0.5, 1.0, Vector(0.125, 0.25, 0.3125)},    // brightness 0.5
      {0.0, 0.0, 0.5, Vector(0.0625, 0.25, 0.390625)},  // gamma setting 0.5: c to the power 2
      {0.0, 1.0, 1.0, Vector(0.5, 1.0, 1.25)},          // brightness 2: not clamped (stored as 1)
  };
  for (const Case& c : cases) {
    Data(op).SetFloat(objparam::kContrast, c.contrast);
    Data(op).SetFloat(objparam::kBrightness, c.brightness);
    Data(op).SetFloat(objparam::kGamma, c.gamma);
    ASSERT_TRUE(Draw());
    const Vector clamped(std::min(c.expected.x, 1.0), std::min(c.expected.y, 1.0),
                         std::min(c.expected.z, 1.0));
    EXPECT_TRUE(Holds(PixelAt(probe), clamped)) << c.contrast << " " << c.brightness << " " << c.gamma;
  }
}

TEST_F(PointProgramTest, SizeModesScaleThePointByAWeight) {
  // Half a pixel off a pixel centre: a point of even size covers whole pixels.
  const Vector probe(0.78125, 10, 0);
  BaseObject* op =
      AddCloud({{0, {{probe, Vector32(0.5f, 0.25f, 0.75f)}, {Vector(-40, 0, 0)}, {Vector(40, 40, 0)}}}});
  Data(op).SetFloat(objparam::kClipRadiusFactor, 1.0);
  Data(op).SetFloat(objparam::kPointSize, 7.5);  // drawn as 8
  // The probe's own pixels: its square of side size.
  const auto sizeOf = [&]() {
    ViewportTest::Draw();
    const auto [x, y] = PixelOf(probe);
    Int32 side = 0;
    for (Int32 dx = -6; dx <= 6; ++dx)
      if (!(hostview::ReadPixel(view_, x + dx, y) == Background())) ++side;
    return side;
  };
  const std::vector<std::tuple<Int32, Bool, Int32>> cases = {
      {0, false, 8}, {4, false, 8}, {1, false, 4},
      {2, false, 2}, {3, false, 6}, {5, false, 4},  // the mean, 0.5
      {6, false, 6},                                // height weight 0.75
      {1, true, 4},  {3, true, 2},  {9, true, 0},
  };
  for (const auto& [mode, invert, side] : cases) {
    Data(op).SetInt32(objparam::kSizeMode, mode);
    Data(op).SetBool(objparam::kInvertSizeWeight, invert);
    EXPECT_EQ(sizeOf(), side) << "mode " << mode << (invert ? " inverted" : "");
  }
}

TEST_F(PointProgramTest, TheProgramTextSplicesTheUniformIdentifiers) {
  manage_gl_strings names;
  for (Int32 i = 0; i < kPointUniformCount; ++i)
    names.SetGLString(static_cast<PointUniform>(i), "U" + String::IntToString(i));
  const std::vector<String> lines = PointProgramLines(names);
  ASSERT_EQ(lines.size(), 106u);
  EXPECT_EQ(lines[0], "if (gl_VertexID<U17)\t\t\t\t{gl_PointSize = 0;return;}");
  EXPECT_EQ(lines[2], "if(p.y <U1) {gl_PointSize = 0;return;}");
  EXPECT_EQ(lines[21], "float rad_wgt,col_val,height_wgt,size=U0;");
  EXPECT_EQ(lines[76], "col1.b = U21[min(gi0+5,767)]; ");
  EXPECT_EQ(lines[105], "gl_PointSize = size;");
  EXPECT_EQ(
      QuantizeFunctionText(),
      "vec2 Quantize(in float a, in float b, in float strength){float x = a/b;float y = int(x);float delta = "
      "((x-y)-0.5);return vec2(((y+(delta*strength))*b)+(b*0.5),delta/b);}");
  names.FreeGLStrings();
  EXPECT_TRUE(names.GetGLString(PointUniform::kPointSize).IsEmpty());
}

}  // namespace
