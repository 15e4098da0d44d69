// What the renderer makes of polygon geometry: where it lands, its material and vertex colours, and
// how lights shade it.
#include <algorithm>
#include <numbers>

#include "render_fixture.h"

namespace rendertest {
namespace {

using hostgeometry::Primitive;

// Where a ray from origin along direction first meets an axis-aligned box, and on which axis.
struct BoxHit {
  bool hit = false;
  int axis = -1;
};
BoxHit RayBox(const Vector& origin, const Vector& direction, const Vector& min, const Vector& max) {
  Float tNear = -kMaxFloat, tFar = kMaxFloat;
  int axis = -1;
  for (int a = 0; a < 3; ++a) {
    if (direction[a] == 0.0) {
      if (origin[a] < min[a] || origin[a] > max[a]) return {};
      continue;
    }
    Float t0 = (min[a] - origin[a]) / direction[a], t1 = (max[a] - origin[a]) / direction[a];
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > tNear) tNear = t0, axis = a;
    tFar = std::min(tFar, t1);
  }
  return {tNear <= tFar && tFar > 0.0, axis};
}

TEST_F(RenderFixture, CubeOfKnownColourCoversExactlyItsProjectedPixels) {
  const Vector colour(0.8, 0.2, 0.1);
  const Vector centre(150, -80, 0);
  AddPrimitive(Primitive::Cube, centre, 200, colour);
  hostrender::RenderImage image;
  ASSERT_EQ(Render(&image), RENDERRESULT::OK);
  ASSERT_EQ(image.width, 64);
  ASSERT_EQ(image.height, 48);
  const Vector eye(0, 0, -kCameraDistance);
  int front = 0, side = 0, empty = 0;
  for (Int32 y = 0; y < image.height; ++y) {
    for (Int32 x = 0; x < image.width; ++x) {
      // The pixel centre's ray, as the projection maps it back.
      const Float halfSpan = (image.width - 1) * 0.5;
      const Vector direction =
          Vector((x + 0.5 - image.width * 0.5) / halfSpan, -(y + 0.5 - image.height * 0.5) / halfSpan, 1.0)
              .GetNormalized();
      // Rays that pass an edge closely are left out: a hair's breadth decides them.
      const BoxHit inner = RayBox(eye, direction, centre - Vector(99.9), centre + Vector(99.9));
      const BoxHit outer = RayBox(eye, direction, centre - Vector(100.1), centre + Vector(100.1));
      if (inner.hit != outer.hit || inner.axis != outer.axis) continue;
      const Vector pixel = image.Pixel(x, y);
      if (!inner.hit) {
        EXPECT_TRUE(Near(pixel, hostview::kBackground)) << x << "," << y;
        ++empty;
        continue;
      }
      // Without lights the camera lights the scene: a face takes the cosine between its normal and
      // the ray back to the camera.
      EXPECT_TRUE(Near(pixel, colour * std::abs(direction[inner.axis]))) << x << "," << y;
      ++(inner.axis == 2 ? front : side);
    }
  }
  EXPECT_GT(front, 200);
  EXPECT_GT(side, 10);
  EXPECT_GT(empty, 2000);
}

TEST_F(RenderFixture, LightsShadeByTheAngleTheyMeetTheSurface) {
  AddFacingPlane(0, 400, Vector(0.5, 0.5, 0.5));
  BaseObject* light = BaseObject::Alloc(Olight);
  ASSERT_NE(light, nullptr);
  doc_->InsertObject(light, nullptr, nullptr);
  light->GetDataInstance()->SetInt32(LIGHT_TYPE, LIGHT_TYPE_DISTANT);
  light->GetDataInstance()->SetVector(LIGHT_COLOR, Vector(1.0, 0.5, 1.0));
  struct Case {
    Float degrees;  // between the light's direction and the camera's viewing direction
    Float factor;
  };
  for (const Case c : {Case{0, 1.0}, Case{60, 0.5}, Case{90, 0.0}, Case{150, 0.0}}) {
    const Float a = c.degrees * std::numbers::pi / 180.0;
    // A distant light shines along its z axis.
    light->SetMl(Matrix(Vector(), Vector(std::cos(a), 0, -std::sin(a)), Vector(0, 1, 0),
                        Vector(std::sin(a), 0, std::cos(a))));
    hostrender::RenderImage image;
    ASSERT_EQ(Render(&image), RENDERRESULT::OK);
    EXPECT_TRUE(Near(image.Pixel(32, 24), Vector(0.5, 0.25, 0.5) * c.factor, 1e-6)) << c.degrees;
  }
}

TEST_F(RenderFixture, OmniLightLightsFromWhereItStandsAndShadowsWhenAsked) {
  AddFacingPlane(0, 2000);
  // A smaller plane between the light and the big one: its shadow on the big plane is twice its size.
  AddFacingPlane(-100, 100);
  BaseObject* light = BaseObject::Alloc(Olight);
  doc_->InsertObject(light, nullptr, nullptr);
  light->SetMl(MatrixMove(Vector(0, 0, -200)));
  hostrender::RenderImage lit;
  ASSERT_EQ(Render(&lit), RENDERRESULT::OK);
  light->GetDataInstance()->SetInt32(LIGHT_SHADOWTYPE, LIGHT_SHADOWTYPE_HARD);
  hostrender::RenderImage shadowed;
  ASSERT_EQ(Render(&shadowed), RENDERRESULT::OK);
  // Pixel 36 lies just right of the small plane and sees the big one inside that shadow.
  ASSERT_LT(Project(Vector(50, 0, -100)).x, 36.0);
  ASSERT_GT(Project(Vector(100, 0, 0)).x, 37.0);
  EXPECT_GT(lit.Pixel(36, 24).x, 0.9);
  EXPECT_TRUE(Near(shadowed.Pixel(36, 24), Vector()));
  // Far from the light's axis the light falls at a slant.
  EXPECT_LT(lit.Pixel(2, 24).x, 0.5);
  EXPECT_GT(lit.Pixel(2, 24).x, 0.2);
  EXPECT_TRUE(Near(shadowed.Pixel(2, 24), lit.Pixel(2, 24)));
}

// A plane facing the camera whose four corners carry the given sRGB colours.
struct VertexColourCase {
  const char* name;
  Int32 entries;  // entries of the tag
  Vector corner[4];
  Vector expectedCentre;  // linear
};

TEST_F(RenderFixture, VertexColoursTintTheMaterialWhenTheTagCoversEveryPoint) {
  const Float half = TransformColor(Vector(0.5), COLORSPACETRANSFORMATION::SRGB_TO_LINEAR).x;
  const Vector red(1, 0, 0), green(0, 1, 0), grey(0.5);
  const VertexColourCase cases[] = {
      {"grey corners", 4, {grey, grey, grey, grey}, Vector(half)},
      {"red and green halves", 4, {red, red, green, green}, Vector(0.5, 0.5, 0)},
      {"more entries than points", 6, {grey, grey, grey, grey}, Vector(half)},
      {"fewer entries than points", 3, {red, red, red, red}, Vector(1.0)},
  };
  for (const VertexColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
    PolygonObject* plane = AddFacingPlane(0, 400, Vector(-1));
    VariableTag* tag = plane->MakeVariableTag(Tvertexcolor, c.entries);
    ASSERT_NE(tag, nullptr);
    ASSERT_EQ(tag->GetDataSize(), 16);
    auto* entries = static_cast<Float32*>(tag->GetDataAddressW());
    for (Int32 i = 0; i < std::min(c.entries, 4); ++i) {
      entries[i * 4] = static_cast<Float32>(c.corner[i].x);
      entries[i * 4 + 1] = static_cast<Float32>(c.corner[i].y);
      entries[i * 4 + 2] = static_cast<Float32>(c.corner[i].z);
      entries[i * 4 + 3] = 1.0f;
    }
    hostrender::RenderImage image;
    ASSERT_EQ(Render(&image), RENDERRESULT::OK);
    // The centre pixel lies half a pixel off the plane's centre; the colours change slowly there.
    EXPECT_TRUE(Near(image.Pixel(32, 24), c.expectedCentre, 0.03))
        << image.Pixel(32, 24).x << " " << image.Pixel(32, 24).y;
  }
}

TEST_F(RenderFixture, SetupsThatCannotRenderAreRefusedWithAReason) {
  AddPrimitive(Primitive::Sphere, Vector(), 100);
  struct Case {
    const char* name;
    void (*spoil)(hostrender::RenderSetup&);
  };
  const Case cases[] = {
      {"no width", [](hostrender::RenderSetup& s) { s.width = 0; }},
      {"no height", [](hostrender::RenderSetup& s) { s.height = 0; }},
      {"too wide", [](hostrender::RenderSetup& s) { s.width = hostrender::kLargestImageSide + 1; }},
      {"camera at NaN", [](hostrender::RenderSetup& s) { s.camera.off.x = std::nan(""); }},
      {"flat camera", [](hostrender::RenderSetup& s) { s.camera.v3 = Vector(); }},
      {"no lens", [](hostrender::RenderSetup& s) { s.horizontalScale = 0.0; }},
  };
  for (const Case& c : cases) {
    hostrender::RenderSetup spoilt = setup_;
    c.spoil(spoilt);
    hostrender::RenderImage image;
    std::string error;
    EXPECT_EQ(hostrender::RenderDocument(doc_, spoilt, &image, &error), RENDERRESULT::OUTOFMEMORY) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

TEST_F(RenderFixture, FaultyGeometryRendersWhatIsSoundAndNothingElse) {
  PolygonObject* op = PolygonObject::Alloc(5, 3);
  ASSERT_NE(op, nullptr);
  doc_->InsertObject(op, nullptr, nullptr);
  Vector* points = op->GetPointW();
  points[0] = Vector(-100, -100, 0), points[1] = Vector(-100, 100, 0), points[2] = Vector(100, 100, 0);
  points[3] = Vector(100, -100, 0), points[4] = Vector(std::nan(""), 0, 0);
  CPolygon* polygons = op->GetPolygonW();
  polygons[0] = CPolygon(0, 1, 2, 3);
  polygons[1] = CPolygon(0, 1, 99);  // names a point the object lacks
  polygons[2] = CPolygon(0, 4, 2);   // uses a point that lies nowhere
  hostrender::RenderImage image;
  ASSERT_EQ(Render(&image), RENDERRESULT::OK);
  EXPECT_TRUE(Near(image.Pixel(32, 24), Vector(1.0), 1e-3));
}

}  // namespace
}  // namespace rendertest
