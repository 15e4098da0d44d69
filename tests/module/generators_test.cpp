// The geometry the point-cloud object hands the host in its output modes, made from real point
// files through the real modules: what each mode makes holds exactly the points the object shows.
#include <algorithm>
#include <fstream>
#include <limits>
#include <tuple>

#include "generator_fixture.h"
#include "host/hostgenerated.h"
#include "host/hostgeometry.h"
#include "host_app_run.h"

namespace generatortest {
namespace {

constexpr Int32 kParticleGroupLink = 1005;
constexpr Int32 kRangeHigh = 1000;
constexpr Float kGuideLength = 0.01;

bool ByPosition(const Vector& a, const Vector& b) {
  return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
}

// The shown points in the order of their world positions.
std::vector<ShownPoint> SortedWorld(std::vector<ShownPoint> shown, const Matrix& mg) {
  for (ShownPoint& p : shown)
    p.position = mg * p.position;
  std::sort(shown.begin(), shown.end(),
            [](const ShownPoint& a, const ShownPoint& b) { return ByPosition(a.position, b.position); });
  return shown;
}

Int32 CountChildren(const BaseObject* op) {
  Int32 count = 0;
  for (const BaseObject* child = op->GetDown(); child; child = child->GetNext())
    ++count;
  return count;
}

// The groups of the document's particle system apart from the root group.
std::vector<ParticleGroup*> Groups(BaseDocument* doc) {
  std::vector<ParticleGroup*> groups;
  maxon::BaseArray<ParticleGroup*> all;
  ParticleSystem* const system = GetParticleSystem(doc);
  if (!system || !system->GetParticleGroups(all, true)) return groups;
  for (Int i = 1; i < all.GetCount(); ++i)
    groups.push_back(all[i]);
  return groups;
}

// The world positions of the particles of a group, in the order of their positions (particles have
// no order of their own).
std::vector<Vector> ParticlePositions(BaseDocument* doc, const ParticleGroup* group) {
  std::vector<Vector> positions;
  ParticleSystem* const system = GetParticleSystem(doc);
  for (Int32 id = 0; system && id < system->GetParticleIdBound(); ++id) {
    if (system->IsAlive(id) && system->GetGroup(id) == group) positions.push_back(system->GetPosition(id));
  }
  std::sort(positions.begin(), positions.end(), ByPosition);
  return positions;
}

void ExpectSamePositions(const std::vector<Vector>& made, const std::vector<ShownPoint>& shown,
                         const Matrix& mg, const char* what) {
  ASSERT_EQ(made.size(), shown.size()) << what;
  for (size_t i = 0; i < made.size(); ++i) {
    const Vector expected = mg * shown[i].position;
    ASSERT_NEAR((made[i] - expected).GetLength(), 0.0, 1e-9) << what << " point " << i;
  }
}

// Particles have no order of their own: both sides are compared in the order of their positions.
void ExpectSameParticles(const std::vector<Vector>& made, const std::vector<ShownPoint>& shown,
                         const Matrix& mg, const char* what) {
  ExpectSamePositions(made, SortedWorld(shown, mg), Matrix(), what);
}

using GeneratorModesTest = GeneratorTest;

TEST_P(GeneratorModesTest, ModeTwoAndOtherValuesMakeNothing) {
  OpenRealCloud();
  for (const Int32 mode : {2, 0, 9}) {
    SetMode(mode);
    const BaseObject* cache = cloud_->GetCache();
    ASSERT_NE(cache, nullptr) << mode;
    EXPECT_EQ(cache->GetType(), Onull) << mode;
    EXPECT_EQ(cache->GetDown(), nullptr) << mode;
    EXPECT_EQ(cloud_->GetDown(), nullptr) << mode;
    EXPECT_TRUE(Groups(document_).empty()) << mode;
  }
}

// Guides follow the points handed out: with a decimation and a visible range that starts inside the
// cloud, guide g stands on shown point g.
TEST_P(GeneratorModesTest, HairGuidesStandOnTheShownPointsAndSurviveASave) {
  OpenRealCloud();
  Matrix placed = MatrixMove(Vector(5.0, -2.0, 7.0));
  placed.v1 = Vector(0, 0, 1);
  placed.v3 = Vector(-1, 0, 0);
  cloud_->SetMl(placed);
  Set(kDecimation, GeData(Int32(2)));
  Set(kRangeLow, GeData(0.25));
  SetMode(3);
  for (int pass = 0; pass < 2; ++pass) {
    const auto* hair = dynamic_cast<const HairObject*>(cloud_->GetCache());
    ASSERT_NE(hair, nullptr) << pass;
    EXPECT_EQ(hair->GetEditorMode(), MODE_OFF);
    const HairGuides* guides = hair->GetGuides();
    ASSERT_NE(guides, nullptr);
    ASSERT_EQ(guides->GetGuidePointCount(), 2);
    const std::vector<ShownPoint> shown = Shown();
    ASSERT_GT(shown.size(), 100u);
    std::vector<Vector> roots;
    for (Int32 g = 0; g < guides->GetCount(); ++g) {
      roots.push_back(guides->GetPoints()[2 * g]);
      ASSERT_NEAR((guides->GetPoints()[2 * g + 1] - roots.back() - Vector(0, kGuideLength, 0)).GetLength(),
                  0.0, 1e-9)
          << g;
    }
    // In the object's space: the host places the cache with the object's matrix.
    ExpectSamePositions(roots, shown, Matrix(), "guide roots");
    if (pass == 0) SaveAndLoad();
  }
  // Back to mode 0: the host frees the hair with the old cache.
  SetMode(0);
  EXPECT_EQ(cloud_->GetCache()->GetType(), Onull);
}

TEST_P(GeneratorModesTest, TenPointsAtStepFourGiveThreeGuidesAlongY) {
  std::ofstream(scratch_ / "ten.xyz")
      << "0 0 0\n1 0 0\n2 0 0\n3 0 0\n4 0 0\n5 0 0\n6 0 0\n7 0 0\n8 0 0\n9 0 0\n";
  Open(scratch_ / "ten.xyz");
  Set(kDecimation, GeData(Int32(2)));
  SetMode(3);
  const auto* hair = dynamic_cast<const HairObject*>(cloud_->GetCache());
  ASSERT_NE(hair, nullptr);
  ASSERT_NE(hair->GetGuides(), nullptr);
  ASSERT_EQ(hair->GetGuides()->GetCount(), 3);
  const Vector* points = hair->GetGuides()->GetPoints();
  const std::vector<ShownPoint> shown = Shown();
  ASSERT_EQ(shown.size(), 3u);
  for (Int32 g = 0; g < 3; ++g) {
    EXPECT_EQ(points[2 * g], shown[static_cast<size_t>(g)].position) << g;
    EXPECT_NEAR((points[2 * g + 1] - points[2 * g] - Vector(0, kGuideLength, 0)).GetLength(), 0.0, 1e-12)
        << g;
  }
}

TEST_P(GeneratorModesTest, ParticlesFillOneGroupNamedAfterTheObjectInWorldSpace) {
  OpenRealCloud();
  cloud_->SetMl(MatrixMove(Vector(1.0, 2.0, 3.0)));
  // A group named like the object already exists: it is taken.
  ParticleSystem* system = GetParticleSystem(document_);
  ASSERT_NE(system, nullptr);
  ParticleGroup* named = system->AllocParticleGroup();
  named->SetName(cloud_->GetName());
  system->InsertParticleGroup(named);
  SetMode(4);
  EXPECT_EQ(cloud_->GetCache()->GetType(), Onull);
  ASSERT_EQ(Groups(document_).size(), 1u);
  EXPECT_EQ(Groups(document_)[0], named);
  EXPECT_EQ(cloud_->GetDataInstance()->GetLink(kParticleGroupLink, document_), named);
  ExpectSameParticles(ParticlePositions(document_, named), Shown(), cloud_->GetMg(), "particles");
  // A second build replaces the particles and makes no second group.
  Set(kDecimation, GeData(Int32(1)));
  Rebuild();
  ASSERT_EQ(Groups(document_).size(), 1u);
  ExpectSameParticles(ParticlePositions(document_, named), Shown(), cloud_->GetMg(),
                      "particles after a rebuild");
  EXPECT_EQ(system->NumParticles(), static_cast<Int32>(Shown().size()));
  // The group, its particles and the link to it survive a save.
  SaveAndLoad();
  ASSERT_EQ(Groups(document_).size(), 1u);
  ExpectSameParticles(ParticlePositions(document_, Groups(document_)[0]), Shown(), cloud_->GetMg(),
                      "particles after loading");
  // Back to mode 0: the group and its particles go.
  SetMode(0);
  EXPECT_TRUE(Groups(document_).empty());
  EXPECT_EQ(GetParticleSystem(document_)->NumParticles(), 0);
}

TEST_P(GeneratorModesTest, TwoCopiesOfACloudFillGroupsOfTheirOwn) {
  OpenRealCloud();
  SetMode(4);
  BaseObject* copy = static_cast<BaseObject*>(cloud_->GetClone(COPYFLAGS::NONE, nullptr));
  ASSERT_NE(copy, nullptr);
  document_->InsertObject(copy, nullptr, cloud_);
  copy->SetMl(MatrixMove(Vector(100.0, 0.0, 0.0)));
  document_->ExecutePasses(nullptr, true, true, true, 0);
  document_->ExecutePasses(nullptr, true, true, true, 0);
  const std::vector<ParticleGroup*> groups = Groups(document_);
  ASSERT_EQ(groups.size(), 2u);
  const auto* first = cloud_->GetDataInstance()->GetLink(kParticleGroupLink, document_);
  const auto* second = copy->GetDataInstance()->GetLink(kParticleGroupLink, document_);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  const std::vector<ShownPoint> shown = Shown();
  ExpectSameParticles(ParticlePositions(document_, static_cast<const ParticleGroup*>(first)), shown,
                      cloud_->GetMg(), "original");
  ExpectSameParticles(ParticlePositions(document_, static_cast<const ParticleGroup*>(second)), shown,
                      copy->GetMg(), "copy");
}

// Every shown point becomes one particle, once, in world space, with its linear colour.
TEST_P(GeneratorModesTest, TheEmitterHoldsEachShownPointOnceAndIsRefilled) {
  OpenRealCloud();
  cloud_->SetMl(MatrixMove(Vector(-3.0, 4.0, 0.5)));
  Set(kDecimation, GeData(Int32(1)));
  Set(kRangeLow, GeData(0.5));
  ASSERT_EQ(document_->GetTime().Get(), 0.0);
  SetMode(5);
  EXPECT_EQ(cloud_->GetCache()->GetType(), Onull);
  EXPECT_EQ(document_->GetTime().Get(), 1.0 / document_->GetFps());
  for (int pass = 0; pass < 3; ++pass) {
    ASSERT_EQ(CountChildren(cloud_), 1) << pass;
    BaseObject* emitter = cloud_->GetDown();
    ASSERT_EQ(emitter->GetType(), ID_XPEMITTER);
    const std::vector<ShownPoint> shown = Shown();
    std::vector<Vector> positions;
    size_t i = 0;
    for (XpParticle* p = XpGetFirstParticle(emitter); p; p = XpGetNextParticle(p), ++i) {
      positions.push_back(p->position);
      ASSERT_LT(i, shown.size());
      EXPECT_EQ(p->color, shown[i].colour) << i;
      EXPECT_EQ(p->life, 99999);
    }
    ExpectSamePositions(positions, shown, cloud_->GetMg(), "particles");
    EXPECT_EQ(emitter->GetDataInstance()->GetInt32(10020), static_cast<Int32>(shown.size()));
    if (pass == 0) {
      Set(kDecimation, GeData(Int32(0)));  // refilled, not a second emitter
      Rebuild();
    }
    if (pass == 1) SaveAndLoad();
  }
  SetMode(0);
  EXPECT_EQ(cloud_->GetDown(), nullptr);
}

// The point object holds the shown points; its vertex colours are their colours in sRGB.
TEST_P(GeneratorModesTest, ThePointObjectHoldsTheShownPointsWithTheirColours) {
  OpenRealCloud();
  Set(kDecimation, GeData(Int32(1)));
  SetMode(1);
  for (int pass = 0; pass < 2; ++pass) {
    const auto* points = dynamic_cast<const PolygonObject*>(cloud_->GetCache());
    ASSERT_NE(points, nullptr) << pass;
    EXPECT_EQ(points->GetPolygonCount(), 0);
    const std::vector<ShownPoint> shown = Shown();
    ASSERT_EQ(points->GetPointCount(), static_cast<Int32>(shown.size()));
    ExpectSamePositions(
        std::vector<Vector>(points->GetPointR(), points->GetPointR() + points->GetPointCount()), shown,
        Matrix(), "points");
    const auto* tag = dynamic_cast<const VariableTag*>(points->GetTag(Tvertexcolor));
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->GetName(), "VertexColor");
    ASSERT_EQ(tag->GetDataCount(), points->GetPointCount());
    const auto* entries = static_cast<const Float32*>(tag->GetDataAddressR());
    for (size_t i = 0; i < shown.size(); ++i) {
      const Vector srgb = TransformColor(shown[i].colour, COLORSPACETRANSFORMATION::LINEAR_TO_SRGB);
      ASSERT_NEAR(entries[4 * i], srgb.x, 1e-6) << i;
      ASSERT_NEAR(entries[4 * i + 1], srgb.y, 1e-6) << i;
      ASSERT_NEAR(entries[4 * i + 2], srgb.z, 1e-6) << i;
      ASSERT_EQ(entries[4 * i + 3], 1.0f) << i;
    }
    if (pass == 0) SaveAndLoad();
  }
  SetMode(0);
  EXPECT_EQ(cloud_->GetCache()->GetType(), Onull);
}

// The spline runs through every point of the cloud up to the shown end, in the stored order; its
// segments change where the lowest class bit changes.
TEST_P(GeneratorModesTest, TheSplineRunsThroughThePointsInSegments) {
  OpenRealCloud();
  Set(1010, GeData(1e9));  // no jump is too far
  SetMode(6);
  for (int pass = 0; pass < 2; ++pass) {
    const auto* spline = dynamic_cast<const SplineObject*>(cloud_->GetCache());
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(spline->GetInterpolationType(), SPLINETYPE::LINEAR);
    const std::vector<ShownPoint> shown = Shown();
    ExpectSamePositions(
        std::vector<Vector>(spline->GetPointR(), spline->GetPointR() + spline->GetPointCount()), shown,
        Matrix(), "spline points");
    Int32 total = 0;
    for (Int32 i = 0; i < spline->GetSegmentCount(); ++i)
      total += spline->GetSegment(i).cnt;
    EXPECT_EQ(total, spline->GetPointCount());
    if (pass == 0) SaveAndLoad();
  }
}

TEST_P(GeneratorModesTest, ASplineOfCloseEvenPointsHasNoSegmentTag) {
  std::ofstream(scratch_ / "ten.xyz")
      << "0 0 0\n1 0 0\n2 0 0\n3 0 0\n4 0 0\n5 0 0\n6 0 0\n7 0 0\n8 0 0\n9 0 0\n";
  Open(scratch_ / "ten.xyz");
  const std::vector<ShownPoint> shown = Shown();
  ASSERT_EQ(shown.size(), 10u);
  const Float spacing = (shown[1].position - shown[0].position).GetLength();
  Set(1010, GeData(spacing * 5.0));
  SetMode(6);
  const auto* spline = dynamic_cast<const SplineObject*>(cloud_->GetCache());
  ASSERT_NE(spline, nullptr);
  EXPECT_EQ(spline->GetPointCount(), 10);
  EXPECT_EQ(spline->GetTag(Tsegment), nullptr);
  EXPECT_EQ(spline->GetSegmentCount(), 1);
  // A gap smaller than the spacing cuts every point from the third on into a segment of its own.
  Set(1010, GeData(spacing * 0.5));
  Rebuild();
  spline = dynamic_cast<const SplineObject*>(cloud_->GetCache());
  ASSERT_NE(spline, nullptr);
  ASSERT_NE(spline->GetTag(Tsegment), nullptr);
  EXPECT_EQ(spline->GetSegmentCount(), 9);
  EXPECT_EQ(spline->GetSegment(0).cnt, 2);
}

Int32 CountMaterials(const BaseDocument* doc) {
  Int32 count = 0;
  for (const BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext())
    ++count;
  return count;
}

// One small sphere per shown point, coloured as the viewport shows the point; a second build reuses
// the instance object and the material; the link is written once, so the event loop settles.
TEST_P(GeneratorModesTest, InstancesStandOnTheShownPointsAndTheOutputSettles) {
  OpenRealCloud();
  Set(kDecimation, GeData(Int32(1)));
  SetMode(7);
  const BaseObject* firstInstances = nullptr;
  const BaseMaterial* firstMaterial = nullptr;
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_EQ(cloud_->GetCache()->GetType(), Onull);
    ASSERT_EQ(CountChildren(cloud_), 1) << pass;
    auto* instances = dynamic_cast<InstanceObject*>(cloud_->GetDown());
    ASSERT_NE(instances, nullptr);
    EXPECT_EQ(instances->GetDataInstance()->GetInt32(INSTANCEOBJECT_RENDERINSTANCE_MODE), 2);
    const BaseObject* sphere = instances->GetReferenceObject(document_);
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->GetType(), Osphere);
    EXPECT_EQ(CountMaterials(document_), 1);
    const auto* texture = static_cast<const TextureTag*>(instances->GetTag(Ttexture));
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->GetMaterial(), nullptr);
    EXPECT_EQ(texture->GetMaterial()->GetName(), cloud_->GetName());
    const auto* shader = dynamic_cast<const BaseShader*>(
        texture->GetMaterial()->GetDataInstance()->GetLink(MATERIAL_LUMINANCE_SHADER));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetType(), 1039907);
    if (pass == 0) {
      firstInstances = instances;
      firstMaterial = texture->GetMaterial();
    } else if (pass == 1) {
      // The second build refilled the very objects the first one made.
      EXPECT_EQ(instances, firstInstances);
      EXPECT_EQ(texture->GetMaterial(), firstMaterial);
    }
    const std::vector<ShownPoint> shown = Shown();
    ASSERT_EQ(instances->GetInstanceCount(), static_cast<Int>(shown.size()));
    ASSERT_EQ(instances->GetInstanceColorCount(), static_cast<Int>(shown.size()));
    std::vector<Vector> offsets;
    for (Int i = 0; i < instances->GetInstanceCount(); ++i) {
      const Matrix m = instances->GetInstanceMatrix(i);
      offsets.push_back(m.off);
      ASSERT_EQ(m.v1, Vector(0.1, 0, 0));
      const Vector srgb =
          TransformColor(shown[static_cast<size_t>(i)].colour, COLORSPACETRANSFORMATION::LINEAR_TO_SRGB);
      ASSERT_NEAR((instances->GetInstanceColor(i) - srgb).GetLength(), 0.0, 1e-5) << i;
    }
    ExpectSamePositions(offsets, shown, Matrix(), "instances");
    if (pass == 0) {
      // Two passes of the event loop after the change: the second finds nothing to build.
      document_->ExecutePasses(nullptr, true, true, true, 0);
      const UInt32 settled = instances->GetDirty(DIRTYFLAGS::DATA);
      document_->ExecutePasses(nullptr, true, true, true, 0);
      EXPECT_EQ(instances->GetDirty(DIRTYFLAGS::DATA), settled);
      Set(kDecimation, GeData(Int32(2)));  // a second build refills the same object
      Rebuild();
    }
    if (pass == 1) SaveAndLoad();
  }
  SetMode(0);
  EXPECT_EQ(cloud_->GetDown(), nullptr);
  EXPECT_EQ(CountMaterials(document_), 0);
}

// Geometry the memory cannot hold: a status text says so, the cache is a null object and the
// buffers the generator took are given back.
TEST_P(GeneratorModesTest, GeometryBeyondTheMemoryGivesAStatusAndLeavesNothingBehind) {
  OpenRealCloud();
  const struct {
    Int32 mode;
    const char* status;
  } cases[] = {
      {3, "Not enough memory for 1065 hair guides"},
      {7, "Not enough memory for 1065 instances"},
      {6, "Not enough memory for 16384 spline segments"},
  };
  for (const auto& c : cases) {
    SetMode(0);
    const Int64 live = hostctl::LiveAllocationCount();
    hostctl::ClearConsole();
    // Room for the point requests (1065 positions of 24 bytes), not for the geometry.
    hostctl::FailAllocationsAbove(40000);
    SetMode(c.mode);
    hostctl::ClearAllocationFailures();
    EXPECT_EQ(cloud_->GetCache()->GetType(), Onull) << c.mode;
    EXPECT_EQ(cloud_->GetDown(), nullptr) << c.mode;
    bool shown = false;
    for (const hostctl::ConsoleEvent& e : hostctl::Events())
      shown = shown || (e.kind == hostctl::ConsoleEvent::Kind::StatusText && e.text == c.status);
    EXPECT_TRUE(shown) << c.status;
    const std::vector<std::string> lines = hostctl::ConsoleLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "could not create hair"), c.mode == 3 ? 1 : 0) << c.mode;
    SetMode(0);
    EXPECT_EQ(hostctl::LiveAllocationCount(), live) << c.mode;
  }
}

// What the output of a mode that asks the object for points holds: the point object's points (1), the
// guides (3), the emitter's particles (5) or the instances (7); -1 when the output is missing.
Int32 MadeCount(const BaseObject* cloud, Int32 mode) {
  if (mode == 1) {
    const auto* points = dynamic_cast<const PointObject*>(cloud->GetCache());
    return points ? points->GetPointCount() : -1;
  }
  if (mode == 3) {
    const auto* hair = dynamic_cast<const HairObject*>(cloud->GetCache());
    return hair && hair->GetGuides() ? hair->GetGuides()->GetCount() : -1;
  }
  const BaseObject* child = cloud->GetDown();
  if (mode == 5) return child && child->GetType() == ID_XPEMITTER ? XpGetParticleCount(child) : -1;
  const auto* instances = dynamic_cast<const InstanceObject*>(child);
  return instances ? static_cast<Int32>(instances->GetInstanceCount()) : -1;
}

// The decimation is a display parameter for the splats, but the generators hand out every 1st, 2nd,
// 4th ... point by it: a change reaches the geometry of every mode that reads it.
TEST_P(GeneratorModesTest, ADecimationChangeReachesEveryModeThatReadsIt) {
  OpenRealCloud();
  for (const Int32 mode : {1, 3, 5, 7}) {
    Set(kDecimation, GeData(Int32(0)));
    SetMode(mode);
    ASSERT_EQ(MadeCount(cloud_, mode), 1065) << mode;
    Set(kDecimation, GeData(Int32(2)));
    EXPECT_EQ(MadeCount(cloud_, mode), 267) << mode;
    Set(kDecimation, GeData(Int32(1)));
    EXPECT_EQ(MadeCount(cloud_, mode), 533) << mode;
    SetMode(0);
  }
  // A display parameter no generator of the mode reads keeps the cache.
  SetMode(1);
  const BaseObject* cache = cloud_->GetCache();
  Set(1006, GeData(4.0));
  EXPECT_EQ(cloud_->GetCache(), cache);
}

// The point size gives the particles their radius, and the colour settings the instances their
// colours: changes of them reach modes 5 and 7.
TEST_P(GeneratorModesTest, PointSizeAndColourChangesReachParticlesAndInstances) {
  OpenRealCloud();
  SetMode(5);
  Set(1006, GeData(5.0));
  XpParticle* particle = XpGetFirstParticle(cloud_->GetDown());
  ASSERT_NE(particle, nullptr);
  EXPECT_DOUBLE_EQ(particle->radius, 1.0);
  SetMode(7);
  const auto* instances = dynamic_cast<const InstanceObject*>(cloud_->GetDown());
  ASSERT_NE(instances, nullptr);
  const Vector before = instances->GetInstanceColor(0);
  Set(1204, GeData(0.5));  // brightness
  EXPECT_NE(instances->GetInstanceColor(0), before);
}

// Leaving mode 4, 5 or 7 removes what this cloud made there, and nothing else: the group a copy's
// source fills, an emitter the user put below the cloud and a material other objects use stay.
TEST_P(GeneratorModesTest, LeavingAModeRemovesOnlyWhatTheCloudMade) {
  OpenRealCloud();
  SetMode(4);
  auto* group =
      dynamic_cast<ParticleGroup*>(cloud_->GetDataInstance()->GetLink(kParticleGroupLink, document_));
  ASSERT_NE(group, nullptr);
  BaseObject* copy = cloud_->GetClone(COPYFLAGS::NONE, nullptr);
  ASSERT_NE(copy, nullptr);
  document_->InsertObject(copy, nullptr, cloud_);
  ASSERT_TRUE(hostctl::SetParameterLikeUser(copy, DescID(kOutputMode), GeData(Int32(0))));
  hostctl::PumpCoreMessages();
  Rebuild();
  EXPECT_EQ(ParticlePositions(document_, group).size(), 1065u) << "the copy freed its source's group";
  BaseObject::Free(copy);
  SetMode(0);
  EXPECT_TRUE(Groups(document_).empty());

  // The user's emitter below the cloud: kept through rebuilds and mode changes, filled in mode 5.
  BaseObject* emitter = BaseObject::Alloc(ID_XPEMITTER);
  ASSERT_NE(emitter, nullptr);
  emitter->InsertUnder(cloud_);
  Rebuild();
  SetMode(1);
  SetMode(5);
  ASSERT_EQ(cloud_->GetDown(), emitter);
  EXPECT_EQ(XpGetParticleCount(emitter), 1065);
  SetMode(0);
  Rebuild();
  EXPECT_EQ(cloud_->GetDown(), emitter);
  BaseObject::Free(emitter);

  // A user's material on the instance object that a cube uses too, and the material made for the
  // instances: leaving mode 7 frees the made one only.
  SetMode(7);
  BaseObject* instances = cloud_->GetDown();
  ASSERT_NE(instances, nullptr);
  BaseMaterial* user = BaseMaterial::Alloc(Mmaterial);
  ASSERT_NE(user, nullptr);
  document_->InsertMaterial(user);
  static_cast<TextureTag*>(instances->MakeTag(Ttexture))->SetMaterial(user);
  BaseObject* cube = hostgeometry::MakePrimitive(hostgeometry::Primitive::Cube, Vector(), 1.0);
  document_->InsertObject(cube, nullptr, nullptr);
  auto* cubeTexture = static_cast<TextureTag*>(cube->MakeTag(Ttexture));
  cubeTexture->SetMaterial(user);
  ASSERT_EQ(CountMaterials(document_), 2);
  SetMode(0);
  EXPECT_EQ(cloud_->GetDown(), nullptr);
  EXPECT_EQ(CountMaterials(document_), 1);
  EXPECT_EQ(cubeTexture->GetMaterial(), user);
  // The made material on a cube as well: it stays with the cube.
  SetMode(7);
  ASSERT_EQ(CountMaterials(document_), 2);
  BaseMaterial* made = static_cast<TextureTag*>(cloud_->GetDown()->GetTag(Ttexture))->GetMaterial();
  ASSERT_NE(made, user);
  cubeTexture->SetMaterial(made);
  SetMode(0);
  EXPECT_EQ(CountMaterials(document_), 2);
  EXPECT_EQ(cubeTexture->GetMaterial(), made);
}

// A copy of a cloud in mode 7 carries its source's link and a copy of its instance object: it fills
// its own, and leaving mode 7 it removes its own only.
TEST_P(GeneratorModesTest, ACopyOfAnInstanceCloudFillsItsOwnInstanceObject) {
  OpenRealCloud();
  SetMode(7);
  auto* original = dynamic_cast<InstanceObject*>(cloud_->GetDown());
  ASSERT_NE(original, nullptr);
  BaseObject* copy = cloud_->GetClone(COPYFLAGS::NONE, nullptr);
  ASSERT_NE(copy, nullptr);
  document_->InsertObject(copy, nullptr, cloud_);
  ASSERT_TRUE(hostctl::SetParameterLikeUser(copy, DescID(kDecimation), GeData(Int32(2))));
  hostctl::PumpCoreMessages();
  Rebuild();
  auto* own = dynamic_cast<InstanceObject*>(copy->GetDown());
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, original);
  EXPECT_EQ(own->GetInstanceCount(), 267);
  EXPECT_EQ(original->GetInstanceCount(), 1065);
  ASSERT_TRUE(hostctl::SetParameterLikeUser(copy, DescID(kOutputMode), GeData(Int32(0))));
  hostctl::PumpCoreMessages();
  EXPECT_EQ(copy->GetDown(), nullptr);
  EXPECT_EQ(cloud_->GetDown(), original);
  ASSERT_EQ(CountMaterials(document_), 1);
  EXPECT_NE(static_cast<TextureTag*>(original->GetTag(Ttexture))->GetMaterial(), nullptr);
}

// The hair is locked for the build on the thread of the cache pass; a lock the host refuses makes no
// hair.
TEST_P(GeneratorModesTest, HairIsLockedOnTheBuildsThreadAndNotMadeWithoutTheLock) {
  OpenRealCloud();
  SetMode(3);
  ASSERT_NE(dynamic_cast<const HairObject*>(cloud_->GetCache()), nullptr);
  BaseThread thread;
  cloud_->SetDirty(DIRTYFLAGS::DATA);
  document_->ExecutePasses(&thread, true, true, true, 0);
  EXPECT_EQ(hostctl::LastHairLockThread(), &thread);
  ASSERT_NE(dynamic_cast<const HairObject*>(cloud_->GetCache()), nullptr);
  hostctl::FailHairLocks(true);
  hostctl::ClearConsole();
  Rebuild();
  hostctl::FailHairLocks(false);
  EXPECT_EQ(cloud_->GetCache()->GetType(), Onull);
  const std::vector<std::string> lines = hostctl::ConsoleLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "could not create hair"), 1);
}

// An upper fraction above 1 (even an endless one) shows the whole cloud once: the spline holds the
// points shown, no more.
TEST_P(GeneratorModesTest, ASplineHoldsThePointsShownWhateverTheUpperFraction) {
  OpenRealCloud();
  Set(1010, GeData(1e9));
  SetMode(6);
  const auto* whole = dynamic_cast<const SplineObject*>(cloud_->GetCache());
  ASSERT_NE(whole, nullptr);
  const std::vector<Vector> expected(whole->GetPointR(), whole->GetPointR() + whole->GetPointCount());
  ASSERT_EQ(expected.size(), 1065u);
  for (const Float upper : {2.0, 1e300, std::numeric_limits<Float>::infinity()}) {
    cloud_->GetDataInstance()->SetFloat(kRangeHigh, upper);
    Rebuild();
    const auto* spline = dynamic_cast<const SplineObject*>(cloud_->GetCache());
    ASSERT_NE(spline, nullptr) << upper;
    ASSERT_EQ(spline->GetPointCount(), 1065) << upper;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), spline->GetPointR())) << upper;
  }
}

// The object's box is the spline's, so that the view frames what mode 6 shows.
TEST_P(GeneratorModesTest, TheSplineFillsTheObjectsBox) {
  OpenRealCloud();
  SetMode(6);
  const auto* spline = dynamic_cast<const SplineObject*>(cloud_->GetCache());
  ASSERT_NE(spline, nullptr);
  Vector lo(kMaxFloat), hi(-kMaxFloat);
  for (Int32 i = 0; i < spline->GetPointCount(); ++i) {
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], spline->GetPointR()[i][a]);
      hi[a] = std::max(hi[a], spline->GetPointR()[i][a]);
    }
  }
  EXPECT_NEAR((cloud_->GetMp() - (lo + hi) * 0.5).GetLength(), 0.0, 1e-9);
  EXPECT_NEAR((cloud_->GetRad() - (hi - lo) * 0.5).GetLength(), 0.0, 1e-9);
  EXPECT_GT(cloud_->GetRad().GetLength(), 100.0);
}

// A scene saved with generated geometry shows it again once the host application loads it: the loaded
// document's caches are built as after any change.
TEST_P(GeneratorModesTest, ALoadedSceneListsItsGeneratedGeometry) {
  const std::string las = testpaths::ExternalFile("pdal/las/1.2-with-color.las").string();
  const struct {
    Int32 mode;
    const char* made;
  } cases[] = {
      {1, "points 1065\n"},         {3, "guides 1065\n"},    {5, "particles 1065\n"},
      {6, "points 1065 segments "}, {7, "instances 1065\n"},
  };
  for (const auto& c : cases) {
    const std::string scene = (scratch_ / ("mode" + std::to_string(c.mode) + ".scn")).string();
    const std::string module = "--module " + GetParam() + " ";
    std::string output;
    ASSERT_EQ(testapp::RunHostApp(
                  module + "open " + las + " set 1007=" + std::to_string(c.mode) + " save " + scene, &output),
              0)
        << output;
    for (const char* after : {"load", "open"}) {
      ASSERT_EQ(testapp::RunHostApp(module + after + " " + scene + " objects", &output), 0) << output;
      EXPECT_NE(output.find(c.made), std::string::npos) << c.mode << " " << after << ":\n" << output;
    }
  }
}

// The link to the particle group of mode 4 survives a save: after a load, leaving mode 4 removes the
// group (the host application's load, then the mode change before anything else).
TEST_P(GeneratorModesTest, TheParticleGroupLinkSurvivesASave) {
  OpenRealCloud();
  SetMode(4);
  const std::string path = (scratch_ / "particles.scn").string();
  String error;
  ASSERT_TRUE(SaveDocument(document_, Filename(String(path)), &error)) << error.GetStdString();
  BaseDocument* loaded = LoadDocument(Filename(String(path)), SCENEFILTER::OBJECTS, &error);
  ASSERT_NE(loaded, nullptr) << error.GetStdString();
  const std::vector<ParticleGroup*> groups = Groups(loaded);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(loaded->GetFirstObject()->GetDataInstance()->GetLink(kParticleGroupLink, loaded), groups[0]);
  BaseDocument::Free(loaded);

  std::string output;
  ASSERT_EQ(testapp::RunHostApp("--module " + GetParam() + " load " + path + " set 1007=0 objects", &output),
            0)
      << output;
  EXPECT_EQ(output.find("particle group"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(BothModules, GeneratorModesTest, ::testing::Values("sparvo", "sparvo2"));

}  // namespace
}  // namespace generatortest
