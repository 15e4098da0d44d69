// Point clouds rendered through the host's renderer as splats: a camera at (0, 0, -500) looking
// along +z renders 64 x 48 pixels; the clouds' points become splats of the video post.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "host/hostctl.h"
#include "host/hostgeometry.h"
#include "host/hostrender.h"
#include "host/hostview.h"
#include "object/object_parameters.h"
#include "splat_store_fixture.h"

namespace {

// The camera sits this far from the origin on -z, so a point at z = 0 lies at depth 500; PixelOf
// subtracts the camera's place to get depths such as 200, 500 and 800 in the clipping test.
constexpr Float kCameraDistance = 500.0;
// Pixels that no splat or geometry covers keep this colour, so every coverage check and CountNot
// measures against it.
const Vector kBackground = hostview::kBackground;

class SplatRenderTest : public SplatStoreTest {
 protected:
  // Tests that loop over cases call CloseAllDocuments and then this again, which opens a fresh
  // document and resets only the four fields of setup_ below; other fields such as the clip
  // distances, frames and beforeFrame keep what an earlier iteration set.
  void SetUp() override {
    SplatStoreTest::SetUp();
    // The splats come from the registered video post, so a document whose render data lacked it
    // would show only the host's own geometry.
    ASSERT_TRUE(hostrender::AddRegisteredVideoPosts(document_->GetActiveRenderData()));
    setup_.width = 64;
    setup_.height = 48;
    // PixelOf projects with this same placement and image size, so the two must change together.
    setup_.camera = MatrixMove(Vector(0, 0, -kCameraDistance));
    setup_.flags = kEditorRenderFlags;
  }

  // A cloud of the points and colours that shows every point as an opaque disc of the diameter in
  // pixels.
  BaseObject* AddCloud(const std::vector<Vector>& positions, const std::vector<Vector32>& colours,
                       Float diameter = 5.0) {
    // Each cloud takes the next key from nextKey_, so two clouds in one document never share a
    // key; the EXPECT records a failed creation and the early return hands null to the caller.
    BaseObject* cloud = AddCloudWithPoints(document_, nextKey_++, positions, colours);
    EXPECT_NE(cloud, nullptr);
    if (!cloud) return nullptr;
    BaseContainer& data = *cloud->GetDataInstance();
    // The height range of ±1000 and the clip radius of 1e6 reach far past every test position, all
    // within a few hundred units of the origin, so no test point falls outside them.
    data.SetFloat(objparam::kHeightRangeLow, -1000.0);
    data.SetFloat(objparam::kHeightRangeHigh, 1000.0);
    data.SetFloat(objparam::kClipRadius, 1e6);
    data.SetFloat(objparam::kPointSize, diameter);
    // Edge and fade of 0 keep the disc opaque to its rim; the shape test raises each of them in
    // turn to measure its effect.
    data.SetFloat(objparam::kSplatEdge, 0.0);
    data.SetFloat(objparam::kSplatFade, 0.0);
    return cloud;
  }

  BaseObject* AddPoint(const Vector& position, const Vector32& colour, Float diameter = 5.0) {
    return AddCloud({position}, {colour}, diameter);
  }

  // A point at the origin whose splat is the size in tenths of world units across.
  BaseObject* AddWorldSizedPoint(const Vector32& colour, Float size) {
    // The size goes in through the pixel diameter; kSplatWorldSize then reads it as tenths of
    // world units, and kMaxPointSize of 1e6 stays above any footprint here. For example 1500 gives
    // 150 units, which at depth 500 and a scale of 31.5 projects to 150 / 500 × 31.5 ≈ 9.5 pixels.
    BaseObject* cloud = AddPoint(Vector(), colour, size);
    if (!cloud) return nullptr;
    cloud->GetDataInstance()->SetFloat(objparam::kMaxPointSize, 1e6);
    cloud->GetDataInstance()->SetInt32(objparam::kSplatWorldSize, 1);
    return cloud;
  }

  // EXPECT rather than ASSERT lets a failed render still return its image, with the renderer's
  // error text in the failure message.
  hostrender::RenderImage Render() {
    hostrender::RenderImage image;
    std::string error;
    EXPECT_EQ(hostrender::RenderDocument(document_, setup_, &image, &error), RENDERRESULT::OK) << error;
    return image;
  }

  // The pixel a world point lands on.
  static std::pair<Int32, Int32> PixelOf(const Vector& world, Int32 width = 64, Int32 height = 48) {
    const Vector c = world - Vector(0, 0, -kCameraDistance);
    const Float halfSpan = (width - 1) * 0.5;
    return {static_cast<Int32>(std::floor(width * 0.5 + c.x / c.z * halfSpan)),
            static_cast<Int32>(std::floor(height * 0.5 - c.y / c.z * halfSpan))};
  }

  // The offsets count whole pixels from the projected pixel, so (6, 0) steps six pixels to the
  // right.
  static Vector At(const hostrender::RenderImage& image, const Vector& world, Int32 dx = 0, Int32 dy = 0) {
    const auto [x, y] = PixelOf(world, image.width, image.height);
    return image.Pixel(x + dx, y + dy);
  }

  // A pixel counts when its Euclidean distance from the colour in RGB exceeds 1e-4.
  static Int CountNot(const hostrender::RenderImage& image, const Vector& colour) {
    Int count = 0;
    for (Int32 y = 0; y < image.height; ++y)
      for (Int32 x = 0; x < image.width; ++x)
        if ((image.Pixel(x, y) - colour).GetLength() > 1e-4) ++count;
    return count;
  }

  // The plane is built at the given depth, then its matrix keeps local x, turns local y onto -z
  // and local z onto +y, so its face points back at the camera; a material of the colour on a
  // texture tag makes the host shade it in that colour.
  PolygonObject* AddFacingPlane(Float z, Float size, const Vector& colour) {
    PolygonObject* op = hostgeometry::MakePrimitive(hostgeometry::Primitive::Plane, Vector(0, 0, z), size);
    if (!op) return nullptr;
    document_->InsertObject(op, nullptr, nullptr);
    op->SetMl(Matrix(Vector(0, 0, z), Vector(1, 0, 0), Vector(0, 0, -1), Vector(0, 1, 0)));
    BaseMaterial* material = BaseMaterial::Alloc(Mmaterial);
    material->GetDataInstance()->SetVector(MATERIAL_COLOR_COLOR, colour);
    document_->InsertMaterial(material);
    static_cast<TextureTag*>(op->MakeTag(Ttexture))->SetMaterial(material);
    return op;
  }

  // Compares by Euclidean distance and prints both colours with the label, so a failing case
  // inside a loop names itself.
  static void ExpectNear(const Vector& actual, const Vector& expected, Float tolerance,
                         const std::string& what) {
    EXPECT_LE((actual - expected).GetLength(), tolerance)
        << what << ": " << actual.x << "," << actual.y << "," << actual.z << " instead of " << expected.x
        << "," << expected.y << "," << expected.z;
  }

  // RenderDocument reads size, camera, flags, clip distances, frame count and the per-frame
  // callback from here.
  hostrender::RenderSetup setup_;
  // Starts at 11 and only grows, also across the SetUp calls made inside one test.
  Int32 nextKey_ = 11;
};

TEST_F(SplatRenderTest, APointLandsOnItsPixelInItsColour) {
  // This place projects to pixel (34, 25); six pixels to its right is beyond the 2.5-pixel radius
  // of a 5-pixel disc, and such a disc cannot colour more than the 25 pixels of its bounding
  // square.
  const Vector place(40, -25, 100);
  AddPoint(place, Vector32(0.2f, 0.6f, 0.9f));
  const hostrender::RenderImage image = Render();
  ExpectNear(At(image, place), Vector(0.2, 0.6, 0.9), 1e-3, "the point's pixel");
  ExpectNear(At(image, place, 6, 0), kBackground, 1e-6, "beside the splat");
  ExpectNear(image.Pixel(2, 2), kBackground, 1e-6, "far away");
  EXPECT_LE(CountNot(image, kBackground), 5 * 5);
}

TEST_F(SplatRenderTest, NearerSplatsCoverFartherOnes) {
  // Far green first, near red second, both seen through the same pixel.
  AddCloud({Vector(0, 0, 300), Vector(0, 0, 0)}, {Vector32(0, 1, 0), Vector32(1, 0, 0)}, 9.0);
  const hostrender::RenderImage image = Render();
  // The green point lies at depth 800 and the red one at 500; with diameter 9 both splats cover
  // (32, 24), and that pixel must show red.
  ExpectNear(At(image, Vector(0, 0, 0)), Vector(1, 0, 0), 1e-3, "centre");
}

TEST_F(SplatRenderTest, ShapeOutlineEdgeFadeAndRampFollowTheSettings) {
  // Each case sets one setting on a 15-pixel red splat, names the pixel to read, and gives the
  // share of red expected there, the rest being background.
  struct Case {
    const char* what;
    Int32 id;
    Float value;
    Int32 dx, dy;  // pixels from the centre's pixel, whose middle lies (0.5, 0.5) off the centre
    Float splatShare;
  };
  // The fade: from half the radius of 7.5 on, falling to 0 at the rim.
  const Float fadeAt5 = 1.0 - (std::hypot(5.5, 0.5) - 3.75) / 3.75;
  // With radius 7.5 the round disc holds the pixel middle (4.5, 4.5) at distance 6.36; the outline
  // case reads (2.5, 0.5), well inside the inner half of radius 3.75; the ramp of 1000 is twice
  // the splat's depth of 500.
  const Case cases[] = {
      {"round: the diagonal at (4, 4) is inside", objparam::kSplatCorners, 0, 4, 4, 1.0},
      {"a square on its corners leaves the diagonal", objparam::kSplatCorners, 4, 4, 4, 0.0},
      {"a square on its corners holds its corner", objparam::kSplatCorners, 4, 6, 0, 1.0},
      {"outline 0.5: the inner half keeps its colour", objparam::kSplatOutline, 0.5, 2, 0, 1.0},
      {"edge 0.5 lets half through", objparam::kSplatEdge, 0.5, 0, 0, 0.5},
      {"fade 0.5 thins the outer half", objparam::kSplatFade, 0.5, 5, 0, fadeAt5},
      {"a distance ramp twice the depth halves the splat", objparam::kSplatDistanceRamp, 1000.0, 0, 0, 0.5},
  };
  // Each case gets a fresh document, so no setting of an earlier case carries over to this cloud.
  for (const Case& c : cases) {
    hostctl::CloseAllDocuments();
    SetUp();
    BaseObject* cloud = AddPoint(Vector(0, 0, 0), Vector32(1, 0, 0), 15.0);
    // Occlusion is off for every case; the check below then expects red and the background mixed
    // by the case's share alone.
    cloud->GetDataInstance()->SetBool(objparam::kSplatOcclusion, false);
    // The corner count is an integer setting, so 4.0 is stored as 4; every other case writes a
    // float.
    if (c.id == objparam::kSplatCorners) {
      cloud->GetDataInstance()->SetInt32(c.id, static_cast<Int32>(c.value));
    } else {
      cloud->GetDataInstance()->SetFloat(c.id, c.value);
    }
    const hostrender::RenderImage image = Render();
    ExpectNear(At(image, Vector(0, 0, 0), c.dx, c.dy),
               Vector(1, 0, 0) * c.splatShare + kBackground * (1.0 - c.splatShare), 0.01, c.what);
  }
  // Outline 0.5: the outer half is black and covers what lies behind.
  hostctl::CloseAllDocuments();
  SetUp();
  BaseObject* cloud = AddPoint(Vector(0, 0, 0), Vector32(1, 0, 0), 15.0);
  cloud->GetDataInstance()->SetFloat(objparam::kSplatOutline, 0.5);
  // Pixel (5, 0) has its middle 5.5 from the centre, past the inner half of 3.75 and inside the
  // radius of 7.5, so it lies in the outline, checked against exact zero.
  ExpectNear(At(Render(), Vector(0, 0, 0), 5, 0), Vector(), 1e-6, "outline");
}

TEST_F(SplatRenderTest, PolygonGeometryOccludesSoftlyAndHidesWhatIsBehindIt) {
  struct Case {
    const char* what;
    // planeZ places the facing plane, softDistance is the cloud's setting, and splatShare is the
    // part of red expected over the plane's own colour.
    Float planeZ, softDistance, splatShare;
  };
  // The splat sits at depth 500: the first plane at depth 450 is nearer, the second lies 10 behind
  // it so 10 / 100 of the splat shows, and the third lies 300 behind, past the soft distance of
  // 100.
  const Case cases[] = {
      {"a plane in front hides the splat", -50.0, 1.0, 0.0},
      {"a plane 10 behind within a soft distance of 100 lets a tenth of the splat show", 10.0, 100.0, 0.1},
      {"a plane beyond the soft distance leaves the splat whole", 300.0, 100.0, 1.0},
  };
  for (const Case& c : cases) {
    hostctl::CloseAllDocuments();
    SetUp();
    BaseObject* cloud = AddPoint(Vector(0, 0, 0), Vector32(1, 0, 0), 9.0);
    cloud->GetDataInstance()->SetFloat(objparam::kSplatSoftDistance, c.softDistance);
    AddFacingPlane(c.planeZ, 400.0, Vector(0, 0, 1));
    // The plane as the host lights it there, rendered without the splat.
    cloud->SetRenderMode(MODE_OFF);
    const Vector plane = At(Render(), Vector(0, 0, 0));
    // A positive blue part shows the 400-unit plane covers the centre pixel, so the blend below
    // mixes red with the plane and not with the background.
    ASSERT_GT(plane.z, 0.0) << c.what;
    // MODE_UNDEF puts the cloud back to its default render state, so the second render draws the
    // splat.
    cloud->SetRenderMode(MODE_UNDEF);
    ExpectNear(At(Render(), Vector(0, 0, 0)), Vector(1, 0, 0) * c.splatShare + plane * (1.0 - c.splatShare),
               0.01, c.what);
  }
}

// The pixel at the splat's centre and the last covered one to its right.
std::pair<Vector, Vector> CentreAndRim(const hostrender::RenderImage& image, std::pair<Int32, Int32> centre) {
  const auto [x, y] = centre;
  // Walks right while the next pixel differs from the background, stopping at the image's last
  // column; if the pixel right of the centre is already background, the rim stays at the centre.
  Int32 rim = x;
  while (rim + 1 < image.width && (image.Pixel(rim + 1, y) - kBackground).GetLength() > 1e-6)
    ++rim;
  return {image.Pixel(x, y), image.Pixel(rim, y)};
}

TEST_F(SplatRenderTest, ShadedSplatsAreLitOrFaceTheRay) {
  std::vector<std::pair<Vector, Vector>> seen;
  // Each shading value renders in a fresh document, so seen[0], seen[1] and seen[2] hold the
  // centre and rim for shading 0, 1 and 2.
  for (const Int32 shading : {0, 1, 2}) {
    hostctl::CloseAllDocuments();
    SetUp();
    BaseObject* cloud = AddWorldSizedPoint(Vector32(1, 1, 1), 1500.0);  // about 9 pixels across
    BaseContainer& data = *cloud->GetDataInstance();
    data.SetInt32(objparam::kSplatShading, shading);
    data.SetBool(objparam::kSplatOcclusion, false);
    seen.push_back(CentreAndRim(Render(), PixelOf(Vector())));
  }
  ExpectNear(seen[0].first, Vector(1, 1, 1), 1e-3, "flat");
  ExpectNear(seen[0].second, Vector(1, 1, 1), 1e-3, "flat rim");
  // Facing ratio: full at the centre, darker towards the rim.
  ExpectNear(seen[2].first, Vector(1, 1, 1), 0.02, "facing ratio, centre");
  EXPECT_LT(seen[2].second.x, 0.8 * seen[2].first.x);
  // The host's light: something, but not the flat colour, and the rim lit otherwise than the centre.
  EXPECT_GT(seen[1].first.x, 0.0);
  EXPECT_NE(seen[1].first, seen[0].first);
  EXPECT_NE(seen[1].second, seen[1].first);
}

TEST_F(SplatRenderTest, DecimationTakesEverySecondPointUnlessEveryPointIsAsked) {
  std::vector<Vector> positions;
  std::vector<Vector32> colours;
  for (int i = 0; i < 8; ++i) {
    // Eight points from x = -140 to 140, 40 units apart, which at depth 500 is 40 / 500 × 31.5 ≈
    // 2.5 pixels between neighbours, each with a 3-pixel green splat.
    positions.emplace_back(-140.0 + 40.0 * i, 0.0, 0.0);
    colours.emplace_back(0.0f, 1.0f, 0.0f);
  }
  struct Case {
    Bool all;
    Int32 decimation;
    Int shown;
  };
  // Without render-all, decimation 0, 1 and 2 leave 8, 4 and 2 of the eight points, halving with
  // each step; render-all with decimation 1 shows all 8.
  for (const Case& c : {Case{false, 1, 4}, Case{true, 1, 8}, Case{false, 0, 8}, Case{false, 2, 2}}) {
    hostctl::CloseAllDocuments();
    SetUp();
    BaseObject* cloud = AddCloud(positions, colours, 3.0);
    cloud->GetDataInstance()->SetBool(objparam::kRenderAllPoints, c.all);
    cloud->GetDataInstance()->SetInt32(objparam::kDecimation, c.decimation);
    const hostrender::RenderImage image = Render();
    Int shown = 0;
    for (const Vector& p : positions)
      if ((At(image, p) - Vector(0, 1, 0)).GetLength() < 1e-3) ++shown;
    EXPECT_EQ(shown, c.shown) << c.all << " " << c.decimation;
    EXPECT_EQ(At(image, positions[0]), Vector(0, 1, 0)) << "the first point is always taken";
  }
}

TEST_F(SplatRenderTest, TheCamerasClippingDistancesHideSplatsBeforeAndBeyondThem) {
  // Camera depths 200, 500 and 800; the clip range is 300 to 700 where it is on.
  const std::vector<Vector> positions{Vector(-100, 0, -300), Vector(0, 0, 0), Vector(100, 0, 300)};
  struct Case {
    Bool nearOn, farOn;
    std::vector<Bool> shown;
  };
  // Near clip at 300 hides only the point at depth 200 and far clip at 700 only the one at 800;
  // the ±100 offsets in x keep the three points on separate pixels.
  for (const Case& c : {Case{false, false, {true, true, true}}, Case{true, false, {false, true, true}},
                        Case{false, true, {true, true, false}}, Case{true, true, {false, true, false}}}) {
    hostctl::CloseAllDocuments();
    SetUp();
    AddCloud(positions, std::vector<Vector32>(3, Vector32(1, 0, 0)), 5.0);
    // All four clip fields are set on every case, since SetUp leaves them as the previous case
    // left them.
    setup_.nearClip = 300.0;
    setup_.farClip = 700.0;
    setup_.nearClipOn = c.nearOn;
    setup_.farClipOn = c.farOn;
    const hostrender::RenderImage image = Render();
    for (size_t i = 0; i < positions.size(); ++i)
      EXPECT_EQ((At(image, positions[i]) - Vector(1, 0, 0)).GetLength() < 1e-3, c.shown[i])
          << "point " << i << " near " << c.nearOn << " far " << c.farOn;
  }
}

TEST_F(SplatRenderTest, KeptSplatsStayAsTheFirstFrameBuiltThemWhileTheCloudMoves) {
  // Three frames of one render; before each the cloud moves 200 units along x (about 12.6 pixels).
  const Vector red(1, 0, 0);
  // Frame f places the cloud at x = 200 f, which at depth 500 moves it 200 / 500 × 31.5 ≈ 12.6
  // pixels per frame, well past the splat's width of about 6.3 pixels from a world size of 1000,
  // that is 100 units.
  const auto placeOf = [](Int32 frame) { return Vector(200.0 * frame, 0, 0); };
  for (const Bool keep : {false, true}) {
    hostctl::CloseAllDocuments();
    SetUp();
    BaseObject* cloud = AddWorldSizedPoint(Vector32(1, 0, 0), 1000.0);  // about 6 pixels across
    cloud->GetDataInstance()->SetBool(objparam::kKeepSplats, keep);
    // Three frames come from one render, with beforeFrame run before each; the lambda captures
    // this iteration's cloud.
    setup_.frames = 3;
    setup_.beforeFrame = [&](BaseDocument& rendered, Int32 frame) {
      // The callback receives document_ itself, so moving cloud here moves what the frame renders.
      EXPECT_EQ(&rendered, document_);
      cloud->SetMl(MatrixMove(placeOf(frame)));
    };
    std::vector<hostrender::RenderImage> frames;
    hostrender::RenderImage last;
    std::string error;
    // The extra callback receives each finished frame in turn, while last receives the final
    // image.
    ASSERT_EQ(hostrender::RenderDocument(
                  document_, setup_, &last, &error,
                  [&](Int32, const hostrender::RenderImage& image) { frames.push_back(image); }),
              RENDERRESULT::OK)
        << error;
    ASSERT_EQ(frames.size(), 3u);
    const Int firstSize = CountNot(frames[0], kBackground);
    // Frame 0 must colour more than 9 pixels; that count is what kept splats must match in every
    // later frame.
    EXPECT_GT(firstSize, 9);
    for (Int32 frame = 0; frame < 3; ++frame) {
      const std::string what = (keep ? "kept, frame " : "fresh, frame ") + std::to_string(frame);
      // Fresh splats follow the cloud each frame while kept ones stay at the frame-0 place; from
      // frame 1 on, the other of the two places must show background.
      ExpectNear(At(frames[frame], keep ? placeOf(0) : placeOf(frame)), red, 1e-3, what);
      if (frame > 0)
        ExpectNear(At(frames[frame], keep ? placeOf(frame) : placeOf(0)), kBackground, 1e-6, what);
      // A kept splat is projected from its built size every frame: it neither grows nor shrinks.
      if (keep) {
        EXPECT_EQ(CountNot(frames[frame], kBackground), firstSize) << what;
      }
    }
    // The final image must cover as many pixels as frame 2.
    EXPECT_EQ(CountNot(last, kBackground), CountNot(frames[2], kBackground));
  }
}

TEST_F(SplatRenderTest, NothingIsDrawnForADisabledObjectOrWithRenderingOff) {
  enum class Off { kNothing, kDisabled, kRenderOff, kOtherMode };
  // Only kNothing leaves the cloud drawable; the others disable the object, switch its rendering
  // off, or set the output mode to 6, and each must leave no coloured pixel.
  for (const Off off : {Off::kNothing, Off::kDisabled, Off::kRenderOff, Off::kOtherMode}) {
    hostctl::CloseAllDocuments();
    SetUp();
    BaseObject* cloud = AddPoint(Vector(), Vector32(1, 0, 0));
    if (off == Off::kDisabled) cloud->SetDeformMode(false);
    if (off == Off::kRenderOff) cloud->SetRenderMode(MODE_OFF);
    if (off == Off::kOtherMode) cloud->GetDataInstance()->SetInt32(objparam::kOutputMode, 6);
    const Int coloured = CountNot(Render(), kBackground);
    EXPECT_EQ(coloured > 0, off == Off::kNothing) << static_cast<int>(off);
  }
}

TEST_F(SplatRenderTest, WhatLiesBelowAnObjectSwitchedOffForRenderingShowsNothing) {
  // Grandparent > parent > cloud (a point at the top) > holder > a plain point object (right) and a
  // generator whose cache (root > point object) holds a point on the left.
  struct Scene {
    BaseObject* grandparent;
    BaseObject* parent;
    BaseObject* cloud;
    BaseObject* holder;
    BaseObject* generator;
    BaseObject* cacheRoot;
  };
  // At depth 500 the three places fall on separate pixels: (32, 17) for the cloud's point, (38,
  // 24) for the child and (25, 24) for the cached point.
  const Vector cloudPlace(0, 100, 0), childPlace(100, 0, 0), cachedPlace(-100, 0, 0);
  const auto pointObject = [](const Vector& place) {
    PointObject* op = PointObject::Alloc(1);
    op->GetPointW()[0] = place;
    return op;
  };
  const auto build = [&]() {
    Scene scene{};
    scene.grandparent = BaseObject::Alloc(Onull);
    scene.parent = BaseObject::Alloc(Onull);
    document_->InsertObject(scene.grandparent, nullptr, nullptr);
    document_->InsertObject(scene.parent, scene.grandparent, nullptr);
    scene.cloud = AddCloud({cloudPlace}, {Vector32(1, 1, 1)}, 7.0);
    // AddCloud puts the cloud at the top level, so it is taken out and reinserted under the
    // parent.
    scene.cloud->Remove();
    document_->InsertObject(scene.cloud, scene.parent, nullptr);
    scene.holder = BaseObject::Alloc(Onull);
    document_->InsertObject(scene.holder, scene.cloud, nullptr);
    document_->InsertObject(pointObject(childPlace), scene.holder, nullptr);
    scene.generator = BaseObject::Alloc(Onull);
    document_->InsertObject(scene.generator, scene.holder, nullptr);
    scene.cacheRoot = BaseObject::Alloc(Onull);
    pointObject(cachedPlace)->InsertUnder(scene.cacheRoot);
    // The null generator gets the root as its cache, so the cached point reaches the render only
    // through the generator.
    hostctl::SetCache(scene.generator, scene.cacheRoot);
    return scene;
  };
  struct Case {
    const char* what;
    std::function<void(const Scene&)> change;
    bool cloud, child, cached;  // which points show
  };
  // Rendering off on the grandparent, the parent or the cloud hides all three points, even with
  // the cloud switched back on; off on the holder hides the two points below it; off on the
  // generator or its cache root, or a disabled generator, hides only the cached point.
  const Case cases[] = {
      {"nothing switched off", [](const Scene&) {}, true, true, true},
      {"the grandparent", [](const Scene& s) { s.grandparent->SetRenderMode(MODE_OFF); }, false, false,
       false},
      {"the parent", [](const Scene& s) { s.parent->SetRenderMode(MODE_OFF); }, false, false, false},
      {"the parent, the cloud switched on",
       [](const Scene& s) {
         s.parent->SetRenderMode(MODE_OFF);
         s.cloud->SetRenderMode(MODE_ON);
       },
       false, false, false},
      {"the settings cloud", [](const Scene& s) { s.cloud->SetRenderMode(MODE_OFF); }, false, false, false},
      {"the holder", [](const Scene& s) { s.holder->SetRenderMode(MODE_OFF); }, true, false, false},
      {"the generator", [](const Scene& s) { s.generator->SetRenderMode(MODE_OFF); }, true, true, false},
      {"the cache's root", [](const Scene& s) { s.cacheRoot->SetRenderMode(MODE_OFF); }, true, true, false},
      {"the generator disabled", [](const Scene& s) { s.generator->SetDeformMode(false); }, true, true,
       false},
  };
  // Each case rebuilds the scene in a fresh document, so a change from one case never reaches the
  // next.
  for (const Case& c : cases) {
    hostctl::CloseAllDocuments();
    SetUp();
    const Scene scene = build();
    c.change(scene);
    const hostrender::RenderImage image = Render();
    const auto shows = [&](const Vector& place) {
      return (At(image, place) - kBackground).GetLength() > 1e-4;
    };
    EXPECT_EQ(shows(cloudPlace), c.cloud) << c.what;
    EXPECT_EQ(shows(childPlace), c.child) << c.what;
    EXPECT_EQ(shows(cachedPlace), c.cached) << c.what;
  }
}

TEST_F(SplatRenderTest, PointObjectsBelowACloudRenderWithItsSettings) {
  BaseObject* cloud = AddCloud({Vector(0, 100, 0)}, {Vector32(1, 1, 1)}, 7.0);
  // The cloud's first child, a null object, holds the point objects.
  BaseObject* holder = BaseObject::Alloc(Onull);
  // With no predecessor, the holder becomes the cloud's first child.
  document_->InsertObject(holder, cloud, nullptr);
  // A polygon object with a host vertex-colour tag (four floats per point, sRGB).
  PolygonObject* coloured = PolygonObject::Alloc(2, 0);
  coloured->GetPointW()[0] = Vector(-100, 0, 0);
  coloured->GetPointW()[1] = Vector(-60, 0, 0);
  // The tag covers two points; the check of 16 bytes per entry confirms four Float32 values each,
  // which the loop fills as RGBA.
  VariableTag* tag = coloured->MakeVariableTag(Tvertexcolor, 2);
  ASSERT_NE(tag, nullptr);
  ASSERT_EQ(tag->GetDataSize(), 16);
  auto* entries = static_cast<Float32*>(tag->GetDataAddressW());
  for (int i = 0; i < 2; ++i) {
    entries[4 * i + 0] = 0.0f;
    entries[4 * i + 1] = 0.5f;
    entries[4 * i + 2] = 1.0f;
    entries[4 * i + 3] = 1.0f;
  }
  document_->InsertObject(coloured, holder, nullptr);
  // A tag with fewer entries than points is not read: red.
  PolygonObject* stale = PolygonObject::Alloc(2, 0);
  stale->GetPointW()[0] = Vector(60, 0, 0);
  stale->GetPointW()[1] = Vector(100, 0, 0);
  ASSERT_NE(stale->MakeVariableTag(Tvertexcolor, 1), nullptr);
  // The third argument places stale after coloured, and plain follows stale, all under the same
  // holder.
  document_->InsertObject(stale, holder, coloured);
  // A plain point object: red even with a tag.
  PointObject* plain = PointObject::Alloc(1);
  plain->GetPointW()[0] = Vector(0, -100, 0);
  ASSERT_NE(plain->MakeVariableTag(Tvertexcolor, 1), nullptr);
  document_->InsertObject(plain, holder, stale);

  const hostrender::RenderImage image = Render();
  // The expected colour is the sRGB (0, 0.5, 1) turned linear by the host's own transform.
  const Vector linearHalf = TransformColor(Vector(0, 0.5, 1), COLORSPACETRANSFORMATION::SRGB_TO_LINEAR);
  ExpectNear(At(image, Vector(-100, 0, 0)), linearHalf, 1e-3, "vertex colours, first point");
  ExpectNear(At(image, Vector(-60, 0, 0)), linearHalf, 1e-3, "vertex colours, second point");
  ExpectNear(At(image, Vector(60, 0, 0)), Vector(1, 0, 0), 1e-3, "a tag too short");
  ExpectNear(At(image, Vector(0, -100, 0)), Vector(1, 0, 0), 1e-3, "a plain point object");
  // Two pixels right of the plain point is still red, inside the 3.5-pixel radius of the cloud's
  // 7-pixel splats.
  ExpectNear(At(image, Vector(0, -100, 0), 2, 0), Vector(1, 0, 0), 1e-3, "the cloud's splat size");
  ExpectNear(At(image, Vector(0, 100, 0)), Vector(1, 1, 1), 1e-3, "the cloud itself");
  // Without a point-cloud object above them they render nothing.
  holder->Remove();
  document_->InsertObject(holder, nullptr, nullptr);
  ExpectNear(At(Render(), Vector(-100, 0, 0)), kBackground, 1e-6, "no cloud above");
}

TEST_F(SplatRenderTest, VertexColoursFollowTheColourProfileAndTheLinearWorkflow) {
  struct Case {
    Int32 profile;
    Bool linearWorkflow;
    COLORSPACETRANSFORMATION transformation;
  };
  // Both settings decide the expected conversion: sRGB with the linear workflow converts to
  // linear, linear without it converts to sRGB, and the other two pass the colour through.
  const Case cases[] = {
      {DOCUMENT_COLORPROFILE_SRGB, true, COLORSPACETRANSFORMATION::SRGB_TO_LINEAR},
      {DOCUMENT_COLORPROFILE_SRGB, false, COLORSPACETRANSFORMATION::NONE},
      {DOCUMENT_COLORPROFILE_LINEAR, true, COLORSPACETRANSFORMATION::NONE},
      {DOCUMENT_COLORPROFILE_LINEAR, false, COLORSPACETRANSFORMATION::LINEAR_TO_SRGB},
  };
  for (const Case& c : cases) {
    hostctl::CloseAllDocuments();
    SetUp();
    AddCloud({Vector(0, 100, 0)}, {Vector32(1, 1, 1)}, 7.0);
    BaseObject* holder = BaseObject::Alloc(Onull);
    // The cloud is the document's only object, so GetFirstObject returns it and the holder goes
    // below it.
    document_->InsertObject(holder, document_->GetFirstObject(), nullptr);
    PolygonObject* coloured = PolygonObject::Alloc(1, 0);
    coloured->GetPointW()[0] = Vector(-60, 0, 0);
    VariableTag* tag = coloured->MakeVariableTag(Tvertexcolor, 1);
    ASSERT_NE(tag, nullptr);
    auto* entry = static_cast<Float32*>(tag->GetDataAddressW());
    // Only red, green and blue are written; the entry's fourth value is left as the tag holds it.
    entry[0] = 0.25f;
    entry[1] = 0.5f;
    entry[2] = 0.75f;
    document_->InsertObject(coloured, holder, nullptr);
    BaseContainer& settings = *document_->GetActiveRenderData()->GetDataInstance();
    settings.SetInt32(RDATA_COLORPROFILE, c.profile);
    settings.SetBool(RDATA_LINEARWORKFLOW, c.linearWorkflow);
    const Vector expected = TransformColor(Vector(0.25, 0.5, 0.75), c.transformation);
    ExpectNear(At(Render(), Vector(-60, 0, 0)), expected, 1e-3, "vertex colour");
  }
}

TEST_F(SplatRenderTest, PictureViewerRendersScaleFootprintsByTheScreen) {
  struct Case {
    const char* what;
    RENDERFLAGS flags;
    hostctl::ScreenBounds workArea;
    Int coloured;
  };
  // A work area of 32 × 24 is half the 64 × 48 image each way, and the expected square grows from
  // 5 × 5 to 10 × 10; a work area of zero height or zero width keeps the editor's 5 × 5.
  const Case cases[] = {
      {"editor", kEditorRenderFlags, {0, 0, 1920, 1040}, 5 * 5},
      {"picture viewer, screen half the image", kPictureViewerRenderFlags, {0, 0, 32, 24}, 10 * 10},
      {"picture viewer, a screen without height", kPictureViewerRenderFlags, {0, 0, 1920, 0}, 5 * 5},
      {"picture viewer, a screen without width", kPictureViewerRenderFlags, {0, 0, 0, 1040}, 5 * 5},
  };
  for (const Case& c : cases) {
    hostctl::CloseAllDocuments();
    SetUp();
    // The full screen stays 1920 × 1080 in every case; only the work area varies.
    hostctl::SetScreen({0, 0, 1920, 1080}, c.workArea);
    AddPoint(Vector(0.3, -0.3, 0), Vector32(1, 0, 0), 5.0);
    setup_.flags = c.flags;
    const Int coloured = CountNot(Render(), kBackground);
    // A disc fills less than its bounding square, about π / 4 or 79 %, so the count need only
    // reach 60 % of the square and must not exceed it.
    EXPECT_GE(coloured, c.coloured * 6 / 10) << c.what;
    EXPECT_LE(coloured, c.coloured) << c.what;
  }
  // The screen is reset once after all cases.
  hostctl::ResetScreen();
}

TEST_F(SplatRenderTest, BadInputRendersWithoutFailing) {
  struct Case {
    const char* what;
    std::vector<Vector> points;
    Int32 id;
    Float value;
  };
  const Float nan = std::numeric_limits<Float>::quiet_NaN();
  // Each case renders one cloud, or none for the empty document; id names the setting to spoil and
  // value the number written, NaN or infinity for most.
  const Case cases[] = {
      {"an empty document", {}, 0, 0.0},
      {"one point", {Vector()}, 0, 0.0},
      {"points around and at the camera, world-sized",
       {Vector(0, 0, -500), Vector(1, 0, -499), Vector(0, 0, -501), Vector(-3, 2, -490), Vector(0, 0, 0)},
       objparam::kSplatWorldSize,
       1.0},
      {"no number for the point size", {Vector(), Vector(10, 0, 0)}, objparam::kPointSize, nan},
      {"no number for the edge", {Vector()}, objparam::kSplatEdge, nan},
      {"no number for the ramp", {Vector()}, objparam::kSplatDistanceRamp, nan},
      {"no number for the soft distance", {Vector()}, objparam::kSplatSoftDistance, nan},
      {"no number for the outline", {Vector()}, objparam::kSplatOutline, nan},
      {"no number for the start angle", {Vector()}, objparam::kSplatStartAngle, nan},
      {"an infinite point size", {Vector()}, objparam::kPointSize, std::numeric_limits<Float>::infinity()},
  };
  for (const Case& c : cases) {
    hostctl::CloseAllDocuments();
    SetUp();
    if (!c.points.empty()) {
      BaseObject* cloud = AddCloud(c.points, std::vector<Vector32>(c.points.size(), Vector32(1, 0, 0)));
      // World size is an integer switch, so it is set to 1 here and skipped by the float write
      // below, as is an id of 0, which names no setting.
      if (c.id == objparam::kSplatWorldSize) cloud->GetDataInstance()->SetInt32(c.id, 1);
      // The NaN start angle is paired with five corners, a cornered shape instead of the round one
      // that corners 0 gives in the shape test.
      if (c.id == objparam::kSplatStartAngle) cloud->GetDataInstance()->SetInt32(objparam::kSplatCorners, 5);
      if (c.id != 0 && c.id != objparam::kSplatWorldSize) cloud->GetDataInstance()->SetFloat(c.id, c.value);
    }
    hostrender::RenderImage image;
    std::string error;
    EXPECT_EQ(hostrender::RenderDocument(document_, setup_, &image, &error), RENDERRESULT::OK)
        << c.what << error;
    // The width check shows an image came back at the configured 64 pixels.
    EXPECT_EQ(image.width, 64) << c.what;
  }
}

}  // namespace
