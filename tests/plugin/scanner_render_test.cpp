// The scanner in a render of a known scene: a plane and cubes at known places, scanned through the
// host's renderer after the object's scan button, and the layers the flagged objects take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "host/hostgeometry.h"
#include "host/hostrender.h"
#include "host/hostview.h"
#include "scanner/quellmark.h"
#include "scanner/recorded_hits.h"
#include "scanner/scan_ray_store.h"
#include "scanner/scanner_setup.h"
#include "store/cache_set.h"
#include "store/cloud_record.h"
#include "store_fixture.h"

namespace {

struct Hit {
  Float distance;
  Vector normal;
};

// Analytic surfaces of the scene: axis-aligned cubes (outward faces) and planes facing +y.
struct Cube {
  Vector centre;
  Float size;
};
struct Plane {
  Vector centre;
  Float size;
};

void CubeHits(const Cube& cube, const Vector& o, const Vector& d, std::vector<Hit>& hits) {
  const Vector lo = cube.centre - Vector(cube.size / 2), hi = cube.centre + Vector(cube.size / 2);
  Float enter = -kMaxFloat, leave = kMaxFloat;
  Int32 enterAxis = 0, leaveAxis = 0;
  for (Int32 a = 0; a < 3; ++a) {
    if (d[a] == 0.0) {
      if (o[a] < lo[a] || o[a] > hi[a]) return;
      continue;
    }
    Float t0 = (lo[a] - o[a]) / d[a], t1 = (hi[a] - o[a]) / d[a];
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > enter) enter = t0, enterAxis = a;
    if (t1 < leave) leave = t1, leaveAxis = a;
  }
  if (enter > leave || leave <= 0.0) return;
  const auto normal = [&](Int32 axis, Float sign) {
    Vector n;
    n[axis] = sign;
    return n;
  };
  if (enter > 0.0) hits.push_back({enter, normal(enterAxis, d[enterAxis] > 0 ? -1.0 : 1.0)});
  hits.push_back({leave, normal(leaveAxis, d[leaveAxis] > 0 ? 1.0 : -1.0)});
}

void PlaneHits(const Plane& plane, const Vector& o, const Vector& d, std::vector<Hit>& hits) {
  if (d.y == 0.0) return;
  const Float t = (plane.centre.y - o.y) / d.y;
  const Vector p = o + d * t;
  if (t > 0.0 && std::abs(p.x - plane.centre.x) <= plane.size / 2 &&
      std::abs(p.z - plane.centre.z) <= plane.size / 2)
    hits.push_back({t, Vector(0, 1, 0)});
}

struct Scene {
  std::vector<Cube> cubes;
  std::vector<Plane> planes;

  // Every surface a ray meets within range, nearest first.
  std::vector<Hit> Trace(const Vector& o, const Vector& d, Float range) const {
    std::vector<Hit> hits;
    for (const Cube& cube : cubes)
      CubeHits(cube, o, d, hits);
    for (const Plane& plane : planes)
      PlaneHits(plane, o, d, hits);
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.distance < b.distance; });
    std::erase_if(hits, [range](const Hit& h) { return h.distance > range; });
    return hits;
  }
};

// A camera that sees the cubes and the plane of the scenes from above.
const Matrix kLookingDown(Vector(0, 60, 20), Vector(1, 0, 0), Vector(0, 0.6, 0.8), Vector(0, -0.8, 0.6));

struct ExpectedPoint {
  Vector position;
  Vector normal;
  Vector direction;
  Float distance;
};

class ScannerRenderTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ASSERT_TRUE(RegisterQuellmark());
    scanner_ = AddCloudObject(1);
  }

  BaseObject* AddCloudObject(Int32 key) {
    AddRecord(document_, key, {});
    return AddObject(document_, key);
  }

  void Add(const Scene& scene) {
    for (const Cube& cube : scene.cubes)
      document_->InsertObject(
          hostgeometry::MakePrimitive(hostgeometry::Primitive::Cube, cube.centre, cube.size), nullptr,
          nullptr);
    for (const Plane& plane : scene.planes)
      document_->InsertObject(
          hostgeometry::MakePrimitive(hostgeometry::Primitive::Plane, plane.centre, plane.size), nullptr,
          nullptr);
    scene_ = scene;
  }

  BaseContainer& Settings() { return *scanner_->GetDataInstance(); }

  // The last status text since the console was cleared ("" when none).
  static std::string LastStatusText() {
    std::string last;
    for (const hostctl::ConsoleEvent& e : hostctl::Events())
      if (e.kind == hostctl::ConsoleEvent::Kind::StatusText) last = e.text;
    return last;
  }

  // Presses a button of the scanner object and runs the render it queues, as the host does.
  RENDERRESULT PressAndRender(Int32 button = 1040, RENDERFLAGS flags = kEditorRenderFlags) {
    hostctl::PressButton(scanner_, button);
    return Render(flags);
  }
  RENDERRESULT Render(RENDERFLAGS flags = kEditorRenderFlags) {
    if (!hostrender::AddRegisteredVideoPosts(document_->GetActiveRenderData()))
      return RENDERRESULT::OUTOFMEMORY;
    hostrender::RenderSetup setup;
    setup.width = setup.height = 16;
    setup.camera = camera_;
    setup.flags = flags;
    std::string error;
    return hostrender::RenderDocument(document_, setup, &image_, &error);
  }

  // The rays the scanner's settings give, traced through the analytic scene: first hits in ray order,
  // then second hits, and so on.
  std::vector<ExpectedPoint> ExpectedScan(const Matrix& placement = Matrix()) {
    ScanRayStore store;
    EXPECT_TRUE(BuildScanRayGrid(store, &Settings(), placement));
    const Float range = Settings().GetFloat(1029);
    const Int32 maxHits = Settings().GetInt32(1030);
    std::vector<std::vector<Hit>> perRay;
    for (Int64 i = 0; i < store.rayCount; ++i) {
      std::vector<Hit> hits = scene_.Trace(store.rays[i].origin, store.rays[i].direction, range);
      if (hits.size() > static_cast<size_t>(maxHits)) hits.resize(static_cast<size_t>(maxHits));
      perRay.push_back(std::move(hits));
    }
    std::vector<ExpectedPoint> expected;
    for (size_t k = 0;; ++k) {
      const size_t before = expected.size();
      for (Int64 i = 0; i < store.rayCount; ++i) {
        const auto& hits = perRay[static_cast<size_t>(i)];
        if (hits.size() <= k) continue;
        const ScanRay& ray = store.rays[i];
        expected.push_back(
            {ray.origin + ray.direction * hits[k].distance, hits[k].normal, ray.direction, hits[k].distance});
      }
      if (expected.size() == before) return expected;
    }
  }

  // The layers the object's record holds.
  std::vector<const CacheLayer*> Layers(BaseObject* op) {
    std::vector<const CacheLayer*> layers;
    for (const CacheSet& set : RecordOf(op)->sets)
      for (const CacheLayer& layer : set.layers)
        layers.push_back(&layer);
    return layers;
  }

  // The single layer of the scanner object, in world space.
  std::vector<Vector> ScannedPoints() {
    const std::vector<const CacheLayer*> layers = Layers(scanner_);
    EXPECT_EQ(layers.size(), 1u);
    std::vector<Vector> points;
    if (layers.size() != 1) return points;
    for (Int32 i = 0; i < layers[0]->count; ++i)
      points.push_back(scanner_->GetMg() * layers[0]->positions[i]);
    return points;
  }
  Vector32 ScannedColour(Int32 i) { return Layers(scanner_)[0]->colours[i]; }

  // A square of 58 x 58 parallel rays along +z, 10 units wide, with a cube and a plane across
  // it, placed so that no ray comes near an edge.
  void ScanThroughTwoCubesAndAPlane(Float range, Int32 maxHits) {
    Settings().SetInt32(1024, 1065);
    Settings().SetFloat(1033, 10.0);
    Settings().SetFloat(1029, range);
    Settings().SetInt32(1030, maxHits);
    Add({{{Vector(1, 0.5, 40), 4.0}, {Vector(0, 0, 60), 6.0}}, {{Vector(0, -2.1, 100), 200.0}}});
  }

  Scene scene_;
  BaseObject* scanner_ = nullptr;
  Matrix camera_{Vector(0, 0, -100), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)};
  hostrender::RenderImage image_;
};

void ExpectSamePoints(const std::vector<Vector>& actual, const std::vector<ExpectedPoint>& expected,
                      Float tolerance = 1e-4) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i)
    ASSERT_LT((actual[i] - expected[i].position).GetLength(), tolerance)
        << "point " << i << " at (" << actual[i].x << ", " << actual[i].y << ", " << actual[i].z << ") for ("
        << expected[i].position.x << ", " << expected[i].position.y << ", " << expected[i].position.z << ")";
}

// Parallel rays through two cubes, beside a plane they run along: every hit at its analytic place, all first
// hits before the second ones, and nothing beyond the range, however many surfaces a ray passed.
TEST_F(ScannerRenderTest, ParallelRaysHitTheAnalyticSurfacesFirstHitsFirstWithinTheRange) {
  ScanThroughTwoCubesAndAPlane(60.0, 8);
  ASSERT_EQ(PressAndRender(), RENDERRESULT::OK);
  const std::vector<ExpectedPoint> expected = ExpectedScan();
  // Rays through both cubes meet them at 38, 42 and 57; the back of the second cube lies at 63.
  EXPECT_TRUE(std::ranges::any_of(expected, [](const ExpectedPoint& p) { return p.distance == 57.0; }));
  EXPECT_TRUE(std::ranges::none_of(expected, [](const ExpectedPoint& p) { return p.distance > 60.0; }));
  ExpectSamePoints(ScannedPoints(), expected);
  EXPECT_EQ(Settings().GetInt32(1021), 0);  // an editor scan clears the flag
}

// A sphere of rays from a scanner above a plane with a cube on it; up to two hits per ray.
TEST_F(ScannerRenderTest, RaysFromTheScannerMeetPlaneAndCubeWhereTheyLie) {
  Settings().SetInt32(1024, 1061);
  Settings().SetFloat(1029, 500.0);
  Settings().SetInt32(1030, 2);
  Settings().SetFloat(1038, 2.0);
  Settings().SetFloat(1027, -1.5);
  Settings().SetFloat(1028, 0.3);
  Add({{{Vector(31.3, -27.7, 83.9), 40.0}}, {{Vector(0.3, -50.0, 0.7), 600.0}}});
  ASSERT_EQ(PressAndRender(), RENDERRESULT::OK);
  const std::vector<ExpectedPoint> expected = ExpectedScan();
  EXPECT_GT(expected.size(), 20000u);
  ExpectSamePoints(ScannedPoints(), expected, 1e-3);
}

// The colours by mode for the two-cube scene: the surfaces are white, their normals point along z.
TEST_F(ScannerRenderTest, ColourAndFaceModesAsTabled) {
  ScanThroughTwoCubesAndAPlane(1000.0, 8);
  struct Case {
    Int32 colourMode, faceMode;
  };
  for (const Case c : {Case{0, 0}, {1, 0}, {3, 0}, {4, 0}, {0, 1}, {1, 2}, {7, 0}}) {
    Settings().SetInt32(1034, c.colourMode);
    Settings().SetInt32(1035, c.faceMode);
    std::vector<ExpectedPoint> expected = ExpectedScan();
    const auto facing = [](const ExpectedPoint& p) { return Dot(p.normal, p.direction) <= 0.0; };
    if (c.faceMode == 1) std::erase_if(expected, [&](const ExpectedPoint& p) { return !facing(p); });
    if (c.faceMode == 2) std::erase_if(expected, facing);
    ASSERT_EQ(PressAndRender(), RENDERRESULT::OK);
    const CacheLayer& layer = *Layers(scanner_).back();
    ASSERT_EQ(static_cast<size_t>(layer.count), expected.size()) << c.colourMode << " " << c.faceMode;
    for (size_t i = 0; i < expected.size(); ++i) {
      const Vector n = expected[i].normal;
      Vector colour(1.0);
      if (c.colourMode == 1) colour = Vector(std::max(n.x, 0.0), std::max(n.y, 0.0), std::max(n.z, 0.0));
      if (c.colourMode == 3 || c.colourMode == 4) colour = Vector(std::abs(Dot(n, expected[i].direction)));
      const Vector32 actual = layer.colours[i];
      ASSERT_NEAR(actual.x, colour.x, 1e-6) << c.colourMode << " point " << i;
      ASSERT_NEAR(actual.y, colour.y, 1e-6) << c.colourMode << " point " << i;
      ASSERT_NEAR(actual.z, colour.z, 1e-6) << c.colourMode << " point " << i;
    }
  }
}

// Colour mode 2 takes the texture coordinate where the ray object has a material, else the colour.
TEST_F(ScannerRenderTest, TextureCoordinatesWhereTheObjectHasAMaterial) {
  ScanThroughTwoCubesAndAPlane(1000.0, 1);
  Settings().SetInt32(1034, 2);
  ASSERT_EQ(PressAndRender(), RENDERRESULT::OK);
  for (Int32 i = 0; i < Layers(scanner_).back()->count; ++i)
    ASSERT_EQ(Layers(scanner_).back()->colours[i], Vector32(1.0f)) << i;

  BaseMaterial* material = BaseMaterial::Alloc(Mmaterial);
  material->GetDataInstance()->SetVector(MATERIAL_COLOR_COLOR, Vector(0.2, 0.4, 0.6));
  document_->InsertMaterial(material);
  for (BaseObject* op = document_->GetFirstObject(); op; op = op->GetNext())
    if (op->GetType() == Opolygon) static_cast<TextureTag*>(op->MakeTag(Ttexture))->SetMaterial(material);
  ASSERT_EQ(PressAndRender(), RENDERRESULT::OK);
  const CacheLayer& layer = *Layers(scanner_).back();
  std::vector<std::pair<Float32, Float32>> coordinates;
  for (Int32 i = 0; i < layer.count; ++i) {
    const Vector32 uvw = layer.colours[i];
    ASSERT_TRUE(uvw.x >= 0.0f && uvw.x <= 1.0f && uvw.y >= 0.0f && uvw.y <= 1.0f) << i;
    coordinates.emplace_back(uvw.x, uvw.y);
  }
  std::ranges::sort(coordinates);
  EXPECT_GT(std::ranges::unique(coordinates).begin() - coordinates.begin(), 100);
}

TEST_F(ScannerRenderTest, GreyByDistanceSpansTheNearestToTheFarthestHit) {
  ScanThroughTwoCubesAndAPlane(1000.0, 8);
  Settings().SetInt32(1034, 5);
  ASSERT_EQ(PressAndRender(), RENDERRESULT::OK);
  const std::vector<ExpectedPoint> expected = ExpectedScan();
  Float nearest = kMaxFloat, farthest = -kMaxFloat;
  for (const ExpectedPoint& p : expected) {
    nearest = std::min(nearest, p.distance);
    farthest = std::max(farthest, p.distance);
  }
  ASSERT_EQ(ScannedPoints().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    ASSERT_NEAR(ScannedColour(static_cast<Int32>(i)).x,
                (expected[i].distance - nearest) / (farthest - nearest), 1e-5)
        << i;
}

// A scan that hands no point over ends as a finished one does: the flag is down, the status stays,
// and the next render shows the scene.
TEST_F(ScannerRenderTest, AScanWithoutPointsClearsTheFlagAndTheNextRenderShowsThePicture) {
  ScanThroughTwoCubesAndAPlane(1000.0, 8);
  camera_ = kLookingDown;
  ASSERT_EQ(Render(), RENDERRESULT::OK);
  const std::vector<Vector32> picture = image_.pixels;
  ASSERT_NE(picture, std::vector<Vector32>(picture.size(), Vector32(hostview::kBackground)));
  const struct {
    Int32 id;
    GeData value;
    const char* status;
  } cases[] = {
      {1035, GeData(Int32{3}), "Sparvo - Virtual Laser Scanner (VLS), has finished scanning your scene.."},
      {1035, GeData(Int32{-1}), "Sparvo - Virtual Laser Scanner (VLS), has finished scanning your scene.."},
      {1029, GeData(0.0), "Sparvo - Virtual Laser Scanner (VLS): No scan: the range is not above 0"},
      {1029, GeData(1.0), "Sparvo - Virtual Laser Scanner (VLS), has finished scanning your scene.."},
      {1024, GeData(Int32{1066}),
       "Sparvo - Virtual Laser Scanner (VLS): No scan: 1066 is not a scanner mode (0 or 1060 to 1065)"},
  };
  for (const auto& c : cases) {
    const BaseContainer good = Settings();
    Settings().SetData(c.id, c.value);
    hostctl::ClearConsole();
    ASSERT_EQ(PressAndRender(), RENDERRESULT::OK) << c.status;
    EXPECT_EQ(LastStatusText(), c.status);
    EXPECT_TRUE(Layers(scanner_).empty()) << c.status;
    EXPECT_EQ(Settings().GetInt32(1021), 0) << c.status;
    *scanner_->GetDataInstance() = good;
    ASSERT_EQ(Render(), RENDERRESULT::OK);
    EXPECT_EQ(image_.pixels, picture) << c.status;
    EXPECT_TRUE(Layers(scanner_).empty()) << c.status;
  }
}

// Hits whose points cannot be allocated for the hand-over: said so, the flag down all the same. A few
// rays from the scanner through twenty nested cubes meet many surfaces each.
TEST_F(ScannerRenderTest, AHandOverWithoutMemorySaysSoAndClearsTheFlag) {
  Settings().SetInt32(1024, 1061);
  Settings().SetFloat(1026, 0.1);
  Settings().SetFloat(1028, 0.1);
  Settings().SetFloat(1029, 1000.0);
  Settings().SetInt32(1030, 20);
  Scene nested;
  for (Int32 k = 1; k <= 20; ++k)
    nested.cubes.push_back({Vector(0.3, 0.2, 0.1), 20.0 * k});
  Add(nested);
  const size_t hits = ExpectedScan().size();
  // Every ray meets all twenty cubes; the colours handed over take more memory than all rays together.
  const size_t rays = hits / 20;
  ASSERT_EQ(hits, rays * 20);
  ASSERT_GT(hits * sizeof(Vector32), 2 * rays * sizeof(ScanRay));
  hostctl::FailAllocationsAbove(static_cast<Int64>(hits * sizeof(Vector32)) - 1);
  hostctl::ClearConsole();
  ASSERT_EQ(PressAndRender(), RENDERRESULT::OK);
  hostctl::ClearAllocationFailures();
  EXPECT_EQ(LastStatusText(),
            "Sparvo - Virtual Laser Scanner (VLS): No scan: there is no memory to hand over the " +
                std::to_string(hits) + " scanned points");
  EXPECT_TRUE(Layers(scanner_).empty());
  EXPECT_EQ(Settings().GetInt32(1021), 0);
  ASSERT_EQ(PressAndRender(), RENDERRESULT::OK);
  EXPECT_EQ(static_cast<size_t>(Layers(scanner_).at(0)->count), hits);
}

// A cloud that receives scans takes the scan its button starts; a render the user asks for later shows
// its picture and scans nothing, also with the scanner's settings still in the render settings.
TEST_F(ScannerRenderTest, ARenderWithReceiveScansOnShowsItsPicture) {
  ScanThroughTwoCubesAndAPlane(1000.0, 8);
  camera_ = kLookingDown;
  Settings().SetInt32(1004, 1);
  ASSERT_EQ(PressAndRender(), RENDERRESULT::OK);
  ASSERT_EQ(Layers(scanner_).size(), 1u);
  for (const RENDERFLAGS flags : {kPictureViewerRenderFlags, kEditorRenderFlags}) {
    ASSERT_EQ(Render(flags), RENDERRESULT::OK);
    EXPECT_EQ(Layers(scanner_).size(), 1u);
    EXPECT_NE(image_.pixels, std::vector<Vector32>(image_.pixels.size(), Vector32(hostview::kBackground)));
  }
}

// A scanner placed beyond the tracer's reach ends the scan with a status instead of tracing.
TEST_F(ScannerRenderTest, AScannerBeyondTheTracersReachSaysSo) {
  ScanThroughTwoCubesAndAPlane(1000.0, 8);
  for (const Float x : {1e19, -3e18}) {
    scanner_->SetMg(Matrix(Vector(x, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
    hostctl::ClearConsole();
    ASSERT_EQ(PressAndRender(), RENDERRESULT::OK);
    EXPECT_EQ(LastStatusText(),
              "Sparvo - Virtual Laser Scanner (VLS): No scan: a ray starts too far out to be "
              "traced (beyond 1e18 or not a number)");
    EXPECT_TRUE(Layers(scanner_).empty());
    EXPECT_EQ(Settings().GetInt32(1021), 0);
  }
}

// However many hits a ray may keep, the scan keeps every hit it meets: the same points with 1030 at
// 2e9 as at 16, on all render threads.
TEST_F(ScannerRenderTest, AHugeMostHitsPerRayKeepsEveryHit) {
  ScanThroughTwoCubesAndAPlane(1000.0, 16);
  const std::vector<ExpectedPoint> expected = ExpectedScan();
  ASSERT_EQ(PressAndRender(), RENDERRESULT::OK);
  const std::vector<Vector> sixteen = ScannedPoints();
  ExpectSamePoints(sixteen, expected);
  Settings().SetInt32(1030, 2000000000);
  ASSERT_EQ(PressAndRender(), RENDERRESULT::OK);
  const CacheLayer& layer = *Layers(scanner_).back();
  ASSERT_EQ(static_cast<size_t>(layer.count), sixteen.size());
  for (Int32 i = 0; i < layer.count; ++i)
    ASSERT_EQ(scanner_->GetMg() * layer.positions[i], sixteen[static_cast<size_t>(i)]) << i;
}

// A scan that meets more surfaces than the machine's memory holds keeps as many hits as it may and
// says so.
TEST_F(ScannerRenderTest, AScanBeyondItsHitBudgetKeepsTheBudgetAndSaysSo) {
  ScanThroughTwoCubesAndAPlane(1000.0, 8);
  const Int64 rays = 58 * 58;
  const size_t hits = ExpectedScan().size();
  ASSERT_GT(static_cast<Int64>(hits) * kScanBytesPerHit, 150000);
  // A machine whose memory holds every ray, and some hundreds of hits beside them.
  Int32 totalKb = 1;
  hostctl::SetMemoryFigures(hostctl::MemoryFigures{totalKb, 0});
  while (MaxScanRays() < rays || ScanHitMemory(rays) < 150000) {
    totalKb += totalKb / 16 + 1;
    hostctl::SetMemoryFigures(hostctl::MemoryFigures{totalKb, 0});
  }
  hostctl::ClearConsole();
  ASSERT_EQ(PressAndRender(), RENDERRESULT::OK);
  hostctl::SetMemoryFigures(std::nullopt);
  ASSERT_EQ(Layers(scanner_).size(), 1u);
  const Int32 kept = Layers(scanner_)[0]->count;
  EXPECT_GT(kept, 150000 / 400);
  EXPECT_LT(static_cast<size_t>(kept), hits);
  EXPECT_EQ(LastStatusText(),
            "Sparvo - Virtual Laser Scanner (VLS): the scan kept the most hits this machine holds (" +
                std::to_string(kept) + "); further hits were dropped");
  EXPECT_EQ(Settings().GetInt32(1021), 0);
}

// The scan becomes a layer of the object whose button was pressed and of one that receives scans,
// and of no other point-cloud object.
TEST_F(ScannerRenderTest, EveryFlaggedCloudTakesTheScanAndNoOther) {
  BaseObject* receiver = AddCloudObject(2);
  receiver->GetDataInstance()->SetInt32(1004, 1);
  BaseObject* bystander = AddCloudObject(3);
  BaseObject* child = AddCloudObject(4);
  child->Remove();
  child->InsertUnder(bystander);
  child->GetDataInstance()->SetInt32(1004, 1);
  ScanThroughTwoCubesAndAPlane(1000.0, 8);
  ASSERT_EQ(PressAndRender(), RENDERRESULT::OK);
  const size_t points = ScannedPoints().size();
  EXPECT_GT(points, 0u);
  for (BaseObject* taker : {receiver, child}) {
    ASSERT_EQ(Layers(taker).size(), 1u);
    EXPECT_EQ(static_cast<size_t>(Layers(taker)[0]->count), points);
    EXPECT_EQ(taker->GetDataInstance()->GetInt32(1004), 1);
  }
  EXPECT_TRUE(Layers(bystander).empty());
}

// A scanner on a scaled object casts its rays from the scaled pattern, with unit directions: the hits
// lie where the rays meet the surfaces, the range is counted in scene units.
TEST_F(ScannerRenderTest, AScaledScannerHitsTheSurfacesAndKeepsItsRange) {
  ScanThroughTwoCubesAndAPlane(60.0, 8);
  const Matrix scaled(Vector(0.05, 0.02, 0), Vector(0.5, 0, 0), Vector(0, 0.5, 0), Vector(0, 0, 0.5));
  scanner_->SetMg(scaled);
  ASSERT_EQ(PressAndRender(), RENDERRESULT::OK);
  const std::vector<ExpectedPoint> expected = ExpectedScan(scaled);
  ASSERT_FALSE(expected.empty());
  EXPECT_TRUE(std::ranges::none_of(expected, [](const ExpectedPoint& p) { return p.distance > 60.0; }));
  ExpectSamePoints(ScannedPoints(), expected);
}

TEST_F(ScannerRenderTest, TheScanShowsItsProgressAndEndsTheRender) {
  ScanThroughTwoCubesAndAPlane(1000.0, 8);
  hostctl::ClearConsole();
  ASSERT_EQ(PressAndRender(), RENDERRESULT::OK);
  std::vector<std::string> texts;
  Int32 lastBar = -1;
  for (const hostctl::ConsoleEvent& e : hostctl::Events()) {
    // The host's label of the whole render comes before anything the render does.
    if (e.kind == hostctl::ConsoleEvent::Kind::StatusText && e.text != hostrender::kRenderStatusText)
      texts.push_back(e.text);
    if (e.kind == hostctl::ConsoleEvent::Kind::StatusBar) lastBar = std::max(lastBar, e.value);
  }
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "Sparvo - Virtual Laser Scanner (VLS), is Scanning your scene..");
  EXPECT_EQ(texts.back(), "Sparvo - Virtual Laser Scanner (VLS), has finished scanning your scene..");
  EXPECT_EQ(lastBar, 100);
}

// Settings that give no scan end the render with a text that says why, and nothing is handed over.
TEST_F(ScannerRenderTest, BadSettingsSayWhyAndScanNothing) {
  const Float nan = std::numeric_limits<Float>::quiet_NaN();
  const struct {
    Int32 id;
    GeData value;
    const char* text;
  } cases[] = {
      {1029, GeData(nan), "No scan: the range is not above 0"},
      {1029, GeData(0.0), "No scan: the range is not above 0"},
      {1029, GeData(-10.0), "No scan: the range is not above 0"},
      {1030, GeData(Int32{0}), "No scan: a ray keeps no hit (most hits per ray below 1)"},
      {1038, GeData(0.5), "No scan: the resolution is below 1 step per degree"},
      {1038, GeData(1e12), "No scan: more rays than this machine can hold"},
      {1033, GeData(0.0), "No scan: the size of the ray pattern is not above 0"},
      {1033, GeData(-5.0), "No scan: the size of the ray pattern is not above 0"},
      {1024, GeData(Int32{1066}), "No scan: 1066 is not a scanner mode (0 or 1060 to 1065)"},
      {1024, GeData(Int32{0}), "No scan: the scanner is off (mode 0)"},
      {1033, GeData(nan), "No scan: an angle, the size or the jitter is not a finite number"},
  };
  ScanThroughTwoCubesAndAPlane(1000.0, 8);
  for (const auto& c : cases) {
    BaseContainer good = Settings();
    Settings().SetData(c.id, c.value);
    hostctl::ClearConsole();
    ASSERT_EQ(PressAndRender(), RENDERRESULT::OK) << c.text;
    std::string last;
    for (const hostctl::ConsoleEvent& e : hostctl::Events())
      if (e.kind == hostctl::ConsoleEvent::Kind::StatusText) last = e.text;
    EXPECT_TRUE(last.starts_with(std::string("Sparvo - Virtual Laser Scanner (VLS): ") + c.text))
        << c.text << " got " << last;
    EXPECT_TRUE(Layers(scanner_).empty()) << c.text;
    *scanner_->GetDataInstance() = good;
  }
}

// After an ordinary render without a flagged cloud the scanner is off for it, and on again for the
// next scan.
TEST_F(ScannerRenderTest, AnOrdinaryRenderDoesNotKeepTheScannerOff) {
  ScanThroughTwoCubesAndAPlane(1000.0, 8);
  ASSERT_EQ(Render(), RENDERRESULT::OK);
  const auto* quellmark = static_cast<BaseVideoPost*>(document_->GetActiveRenderData()->GetFirstVideoPost());
  ASSERT_NE(quellmark, nullptr);
  EXPECT_TRUE(quellmark->GetNodeData<Quellmark>()->IsDisabled());
  ASSERT_EQ(PressAndRender(), RENDERRESULT::OK);
  EXPECT_FALSE(quellmark->GetNodeData<Quellmark>()->IsDisabled());
  EXPECT_EQ(Layers(scanner_).size(), 1u);
}

// A recording keeps the hit point and colour of every rendered pixel whose surface lies within the
// range, and a render that does not record leaves a recording's store alone.
TEST_F(ScannerRenderTest, RecordingKeepsEveryRenderedPixelInRangeWithItsColour) {
  Add({{}, {{Vector(0, -20, 0), 4000.0}}});
  camera_ = Matrix(Vector(0, 60, -80), Vector(1, 0, 0), Vector(0, 0.6, 0.8), Vector(0, -0.8, 0.6));
  for (const Float range : {1000.0, 120.0}) {
    Settings().SetFloat(1029, range);
    ASSERT_EQ(PressAndRender(1060), RENDERRESULT::OK);
    std::vector<Vector32> pixels;
    const Vector32 background(hostview::kBackground);
    for (const Vector32& pixel : image_.pixels)
      if (!(pixel == background)) pixels.push_back(pixel);
    const std::vector<const CacheLayer*> layers = Layers(scanner_);
    ASSERT_FALSE(layers.empty());
    const CacheLayer& layer = *layers.back();
    std::vector<Vector32> colours(layer.colours, layer.colours + layer.count);
    for (Int32 i = 0; i < layer.count; ++i) {
      EXPECT_NEAR(layer.positions[i].y, -20.0, 1e-3);
      EXPECT_LT((layer.positions[i] - camera_.off).GetLength(), range);
    }
    const auto order = [](const Vector32& a, const Vector32& b) {
      return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    };
    std::ranges::sort(pixels, order);
    std::ranges::sort(colours, order);
    if (range > 500.0) {
      EXPECT_EQ(colours, pixels);
      EXPECT_EQ(layer.count, 16 * 16);
    } else {
      EXPECT_GT(layer.count, 0);
      EXPECT_LT(layer.count, 16 * 16);
    }
  }
  // A render that does not record leaves what a recording gathers.
  ASSERT_TRUE(AppendRecordedHit(g_recordedHits, Vector(1, 2, 3), Vector32(1.0f)));
  Settings().SetInt32(1021, 0);
  ASSERT_EQ(Render(), RENDERRESULT::OK);
  EXPECT_EQ(CountRecordedHits(g_recordedHits), 1);
  ResetRecordedHits(g_recordedHits);
}

// A scan's hand-over beside a render of a copy of the document on another thread (the ThreadSanitizer build
// runs this suite).
class ScanHandOverTest : public ScannerRenderTest {};

// The picture viewer renders a copy made on the main thread while the scan button's render of the document
// itself hands the hits over on the main thread: the document takes its layer, the copy's render completes
// with the picture it gives alone, and the two share nothing unsynchronised.
TEST_F(ScanHandOverTest, TheHandOverIntoTheDocumentLeavesARenderOfItsCopyAlone) {
  ScanThroughTwoCubesAndAPlane(1000.0, 8);
  camera_ = Matrix(Vector(0, 60, 20), Vector(1, 0, 0), Vector(0, 0.6, 0.8), Vector(0, -0.8, 0.6));
  ASSERT_TRUE(hostrender::AddRegisteredVideoPosts(document_->GetActiveRenderData()));
  struct FreeDocument {
    void operator()(BaseDocument* doc) const { BaseDocument::Free(doc); }
  };
  const std::unique_ptr<BaseDocument, FreeDocument> copy(
      static_cast<BaseDocument*>(document_->GetClone(COPYFLAGS::NONE, nullptr)));
  ASSERT_NE(copy, nullptr);
  hostrender::RenderSetup setup;
  setup.width = setup.height = 16;
  setup.camera = camera_;
  setup.flags = kEditorRenderFlags;  // the copy is the picture viewer's own: rendered as it is
  const auto renderCopy = [&](hostrender::RenderImage& image) {
    std::string error;
    return hostrender::RenderDocument(copy.get(), setup, &image, &error);
  };
  hostrender::RenderImage concurrent;
  RENDERRESULT concurrentResult = RENDERRESULT::OUTOFMEMORY;
  std::thread viewer([&] { concurrentResult = renderCopy(concurrent); });
  const RENDERRESULT scanResult = PressAndRender();
  viewer.join();

  ASSERT_EQ(scanResult, RENDERRESULT::OK);
  ExpectSamePoints(ScannedPoints(), ExpectedScan());
  ASSERT_EQ(concurrentResult, RENDERRESULT::OK);
  hostrender::RenderImage alone;
  ASSERT_EQ(renderCopy(alone), RENDERRESULT::OK);
  EXPECT_EQ(concurrent.pixels, alone.pixels);
  EXPECT_NE(concurrent.pixels, std::vector<Vector32>(alone.pixels.size(), Vector32(hostview::kBackground)));
}

}  // namespace
