// The services a render's VolumeData offers the video posts: the ray objects with their source
// objects, tracing with a last hit, surface data, illumination, and the mapping between screen and
// camera space.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "render_fixture.h"

namespace rendertest {
namespace {

constexpr Int32 kProbeId = 1999451;
constexpr Int32 kCubeMaker = 1999452;

// Hands the test the render's volume data at RENDER open and lets it ask its questions there.
class ProbeVideoPost : public VideoPostData {
 public:
  static NodeData* Alloc() { return NewObjClear<ProbeVideoPost>(); }
  RENDERRESULT Execute(BaseVideoPost*, VideoPostStruct* vps) override {
    if (vps->call == VIDEOPOSTCALL::RENDER && vps->open && probe) probe(*vps->vd, *vps->doc);
    return RENDERRESULT::OK;
  }
  static inline std::function<void(VolumeData&, BaseDocument&)> probe;
};

// A generator whose cache is a cube of edge 20.
class CubeMaker : public ObjectData {
 public:
  static NodeData* Alloc() { return NewObjClear<CubeMaker>(); }
  BaseObject* GetVirtualObjects(BaseObject*, HierarchyHelp*) override {
    return hostgeometry::MakePrimitive(hostgeometry::Primitive::Cube, Vector(), 20);
  }
};

class VolumeDataTest : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    ASSERT_TRUE(RegisterVideoPostPlugin(kProbeId, "Probe", 0, ProbeVideoPost::Alloc, "", 0, 0));
    ASSERT_TRUE(
        RegisterObjectPlugin(kCubeMaker, "Cube maker", OBJECT_GENERATOR, CubeMaker::Alloc, "", nullptr, 0));
    ASSERT_TRUE(hostrender::AddRegisteredVideoPosts(doc_->GetActiveRenderData()));
  }
  void TearDown() override {
    ProbeVideoPost::probe = nullptr;
    RenderFixture::TearDown();
  }
  // Renders and runs the probe at RENDER open; false when it did not run.
  bool Probe(std::function<void(VolumeData&, BaseDocument&)> probe) {
    bool ran = false;
    ProbeVideoPost::probe = [&](VolumeData& vd, BaseDocument& doc) {
      ran = true;
      probe(vd, doc);
    };
    hostrender::RenderImage image;
    EXPECT_EQ(Render(&image), RENDERRESULT::OK);
    return ran;
  }
  // A multi-instance object at mg whose instances place a sphere of radius 1 by the matrices.
  InstanceObject* AddInstances(const Matrix& mg, const std::vector<Matrix>& placements) {
    InstanceObject* instances = InstanceObject::Alloc();
    EXPECT_NE(instances, nullptr);
    if (!instances) return nullptr;
    doc_->InsertObject(instances, nullptr, nullptr);
    BaseObject* sphere = BaseObject::Alloc(Osphere);
    EXPECT_NE(sphere, nullptr);
    if (!sphere) return nullptr;
    sphere->InsertUnder(instances);
    sphere->SetParameter(DescID(PRIM_SPHERE_RAD), GeData(1.0), DESCFLAGS_SET::NONE);
    EXPECT_TRUE(instances->SetReferenceObject(sphere));
    instances->GetDataInstance()->SetInt32(INSTANCEOBJECT_RENDERINSTANCE_MODE,
                                           INSTANCEOBJECT_MULTIINSTANCE_MODE);
    instances->SetMl(mg);
    maxon::BaseArray<Matrix> matrices;
    for (const Matrix& m : placements)
      EXPECT_TRUE(matrices.Append(m));
    EXPECT_TRUE(instances->SetInstanceMatrices(matrices));
    return instances;
  }
};

TEST_F(VolumeDataTest, RayObjectsNameTheObjectTheirGeometryComesFrom) {
  AddPrimitive(hostgeometry::Primitive::Sphere, Vector(0, 0, 100), 50);
  BaseObject* maker = BaseObject::Alloc(kCubeMaker);
  ASSERT_NE(maker, nullptr);
  maker->SetName("maker");
  maker->SetMl(MatrixMove(Vector(30, 0, 0)));
  doc_->InsertObject(maker, nullptr, nullptr);
  BaseObject* hidden = BaseObject::Alloc(kCubeMaker);
  hidden->SetRenderMode(MODE_OFF);
  doc_->InsertObject(hidden, nullptr, nullptr);
  ASSERT_TRUE(Probe([](VolumeData& vd, BaseDocument& doc) {
    ASSERT_EQ(vd.GetObjCount(), 2);
    std::vector<std::string> names;
    for (Int32 i = 0; i < vd.GetObjCount(); ++i) {
      RayObject* obj = vd.GetObj(i);
      ASSERT_NE(obj, nullptr);
      EXPECT_EQ(vd.Obj_to_Num(obj), i);
      ASSERT_NE(obj->link, nullptr);
      EXPECT_EQ(obj->link->GetDocument(), &doc);
      names.push_back(obj->link->GetName().GetStdString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"maker", "Sphere"}));
    // The generated cube lies where its generator places it, in world space.
    const RayObject* cube = vd.GetObj(0);
    EXPECT_EQ(cube->pcnt, 8);
    EXPECT_EQ(cube->vcnt, 6);
    EXPECT_EQ(cube->padr[7], Vector(40, 10, 10));
    EXPECT_EQ(cube->texcnt, 0);
    EXPECT_EQ(vd.GetObj(1)->texcnt, 1);
    EXPECT_EQ(vd.GetObj(2), nullptr);
    EXPECT_EQ(vd.Obj_to_Num(nullptr), -1);
  }));
}

// A multi-instance object: every instance a ray object of its own linked to the instance object, all
// placing one sphere of radius 1 by their matrices.
TEST_F(VolumeDataTest, EachInstanceIsARayObjectPlacingTheReferenceByItsMatrix) {
  InstanceObject* instances =
      AddInstances(MatrixMove(Vector(0, 5, 0)),
                   {MatrixMove(Vector(0, 0, 0)),
                    // Stretched threefold along z.
                    Matrix(Vector(10, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 3)),
                    // Squashed flat: nothing meets it, yet it keeps its place in the list.
                    Matrix(Vector(20, 0, 0), Vector(), Vector(), Vector())});
  ASSERT_NE(instances, nullptr);
  ASSERT_TRUE(Probe([instances](VolumeData& vd, BaseDocument&) {
    ASSERT_EQ(vd.GetObjCount(), 3);
    for (Int32 i = 0; i < 3; ++i) {
      ASSERT_NE(vd.GetObj(i), nullptr);
      EXPECT_EQ(vd.Obj_to_Num(vd.GetObj(i)), i);
      EXPECT_EQ(vd.GetObj(i)->link->GetType(), Oinstance);
      EXPECT_EQ(vd.GetObj(i)->link->GetName(), instances->GetName());
    }
    const auto trace = [&vd](const Vector& from, const Vector& direction, SurfaceIntersection* si) {
      Ray ray;
      ray.p = from;
      ray.v = direction;
      return vd.TraceGeometry(&ray, 1000.0, RayHitID(), si);
    };
    SurfaceIntersection si;
    ASSERT_TRUE(trace(Vector(0, 5, -100), Vector(0, 0, 1), &si));
    EXPECT_EQ(si.hitid.GetObjectIndex(), 0);
    EXPECT_NEAR(si.dist, 99.0, 1e-3);
    ASSERT_TRUE(trace(Vector(10, 5, -100), Vector(0, 0, 1), &si));
    EXPECT_EQ(si.hitid.GetObjectIndex(), 1);
    EXPECT_NEAR(si.dist, 97.0, 1e-3);
    // The stretched sphere's side faces x three times as much as z (the facets of the mesh aside).
    const Float side = std::sqrt(0.5);
    ASSERT_TRUE(trace(Vector(100, 5, 3.0 * side), Vector(-1, 0, 0), &si));
    EXPECT_EQ(si.hitid.GetObjectIndex(), 1);
    EXPECT_NEAR(si.p.x, 10.0 + side, 0.01);
    const Vector facing = si.f_normal.x < 0.0 ? -si.f_normal : si.f_normal;
    EXPECT_TRUE(Near(facing, Vector(3.0, 0.0, 1.0).GetNormalized(), 0.1)) << facing.x << " " << facing.z;
    EXPECT_FALSE(trace(Vector(20, 5, -100), Vector(0, 0, 1), &si));
  }));
}

// Instances of two objects among polygon objects: every ray object keeps its index both ways, and a
// ray that meets an instance names that instance.
TEST_F(VolumeDataTest, InstancesAmongMeshesKeepTheirPlacesInTheListBothWays) {
  AddInstances(Matrix(),
               {MatrixMove(Vector(0, 0, 0)), MatrixMove(Vector(10, 0, 0)), MatrixMove(Vector(20, 0, 0))});
  AddPrimitive(hostgeometry::Primitive::Cube, Vector(0, 50, 0), 5);
  AddInstances(MatrixMove(Vector(0, -50, 0)), {MatrixMove(Vector(0, 0, 0)), MatrixMove(Vector(10, 0, 0))});
  AddPrimitive(hostgeometry::Primitive::Sphere, Vector(0, 100, 0), 5);
  ASSERT_TRUE(Probe([](VolumeData& vd, BaseDocument&) {
    ASSERT_EQ(vd.GetObjCount(), 7);
    Int32 instances = 0;
    for (Int32 i = 0; i < vd.GetObjCount(); ++i) {
      const RayObject* obj = vd.GetObj(i);
      ASSERT_NE(obj, nullptr);
      EXPECT_EQ(vd.Obj_to_Num(obj), i);
      if (obj->link->GetType() != Oinstance) continue;
      ++instances;
      Ray ray;
      ray.p = obj->mg.off - Vector(0, 0, 100);
      ray.v = Vector(0, 0, 1);
      SurfaceIntersection si;
      ASSERT_TRUE(vd.TraceGeometry(&ray, 1000.0, RayHitID(), &si)) << i;
      EXPECT_EQ(si.hitid.GetObjectIndex(), i);
      EXPECT_NEAR(si.dist, 99.0, 1e-3);
    }
    EXPECT_EQ(instances, 5);
    const RayObject elsewhere;
    EXPECT_EQ(vd.Obj_to_Num(&elsewhere), -1);
    EXPECT_EQ(vd.GetObj(-1), nullptr);
    EXPECT_EQ(vd.GetObj(7), nullptr);
  }));
}

TEST_F(VolumeDataTest, TracingPassesTheLastHitAndDescribesEachSurface) {
  AddFacingPlane(0, 100, Vector(0.5, 0.25, 1.0));
  AddFacingPlane(50, 100, Vector(0.2, 0.2, 0.2));
  ASSERT_TRUE(Probe([](VolumeData& vd, BaseDocument&) {
    Ray ray;
    ray.p = Vector(10, 0, -100);
    ray.v = Vector(0, 0, 1);
    SurfaceIntersection first;
    ASSERT_TRUE(vd.TraceGeometry(&ray, 1000.0, RayHitID(), &first));
    EXPECT_NEAR(first.dist, 100.0, 1e-3);
    EXPECT_NEAR(first.p.z, 0.0, 1e-3);
    EXPECT_NEAR(std::abs(first.f_normal.z), 1.0, 1e-9);
    SurfaceData surface;
    vd.GetSurfaceData(&surface, 0, false, false, false, &ray, first);
    EXPECT_TRUE(Near(surface.col, Vector(0.5, 0.25, 1.0)));
    // Every polygon spans the texture once, from its first corner (-50, -50) over the second
    // (-50, 50) to the third (50, 50).
    EXPECT_TRUE(Near(vd.GetPointUVW(nullptr, first.hitid, first.p), Vector(0.5, 0.6, 0), 1e-4));
    EXPECT_NEAR(std::abs(surface.bumpn.z), 1.0, 1e-9);
    // Going on from the hit with it as the last hit finds the plane behind.
    ray.p = first.p;
    SurfaceIntersection second;
    ASSERT_TRUE(vd.TraceGeometry(&ray, 1000.0, first.hitid, &second));
    EXPECT_NE(second.hitid, first.hitid);
    EXPECT_NEAR(second.dist, 50.0, 1e-3);
    vd.GetSurfaceData(&surface, 0, false, false, false, &ray, second);
    EXPECT_TRUE(Near(surface.col, Vector(0.2)));
    ray.p = second.p;
    SurfaceIntersection none;
    EXPECT_FALSE(vd.TraceGeometry(&ray, 1000.0, second.hitid, &none));
    EXPECT_FALSE(none.hitid);
    // Nothing within the distance asked.
    ray.p = Vector(10, 0, -100);
    EXPECT_FALSE(vd.TraceGeometry(&ray, 99.0, RayHitID(), &none));
    // A direction that is not of unit length still measures distances.
    ray.v = Vector(0, 0, 4);
    ASSERT_TRUE(vd.TraceGeometry(&ray, 1000.0, RayHitID(), &first));
    EXPECT_NEAR(first.dist, 100.0, 1e-3);
  }));
}

TEST_F(VolumeDataTest, IlluminanceSumsTheLightsOnAPoint) {
  BaseObject* light = BaseObject::Alloc(Olight);
  doc_->InsertObject(light, nullptr, nullptr);
  light->GetDataInstance()->SetVector(LIGHT_COLOR, Vector(1, 0.5, 0.25));
  light->GetDataInstance()->SetFloat(LIGHT_BRIGHTNESS, 2.0);
  light->SetMl(MatrixMove(Vector(0, 100, 0)));
  ASSERT_TRUE(Probe([](VolumeData& vd, BaseDocument&) {
    IlluminanceSurfacePointData point;
    point.p = Vector(0, 0, 0);
    point.phong_n = point.bumpn = point.orign = Vector(0, 1, 0);
    point.ray_vector = Vector(0, -1, 0);
    Vector diffuse, specular;
    ASSERT_TRUE(vd.IlluminanceSurfacePoint(&point, &diffuse, &specular));
    EXPECT_TRUE(Near(diffuse, Vector(2, 1, 0.5)));
    EXPECT_TRUE(Near(specular, Vector()));
    // A point lit at 60 degrees takes half.
    point.p = Vector(100 * std::sqrt(3.0), 0, 0);
    ASSERT_TRUE(vd.IlluminanceSurfacePoint(&point, &diffuse, &specular));
    EXPECT_TRUE(Near(diffuse, Vector(1, 0.5, 0.25)));
  }));
}

TEST_F(VolumeDataTest, ScreenAndCameraSpaceMapBothWaysAndCameraRaysGoThroughTheirPixel) {
  ASSERT_TRUE(Probe([this](VolumeData& vd, BaseDocument&) {
    const RayParameter* parameter = vd.GetRayParameter();
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->xres, 64);
    EXPECT_EQ(parameter->yres, 48);
    EXPECT_EQ(parameter->right, 63);
    EXPECT_EQ(parameter->bottom, 47);
    const RayCamera* camera = vd.GetRayCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->m, setup_.camera);
    EXPECT_EQ(camera->type, CAMERA_PERSPECTIVE);
    for (const Vector world : {Vector(0, 0, 0), Vector(100, -50, 30), Vector(-200, 120, 400)}) {
      const Vector c = ~camera->m * world;
      const Vector screen = vd.CameraToScreen(c);
      EXPECT_TRUE(Near(screen, Project(world), 1e-9));
      EXPECT_TRUE(Near(vd.ScreenToCamera(screen), c, 1e-9));
      Ray ray;
      vd.GetRay(screen.x, screen.y, &ray);
      EXPECT_TRUE(Near(ray.p, camera->m.off));
      EXPECT_NEAR(ray.v.GetLength(), 1.0, 1e-12);
      EXPECT_TRUE(Near(ray.v, (world - camera->m.off).GetNormalized(), 1e-9));
    }
  }));
}

TEST_F(VolumeDataTest, OutsideARenderTheServicesAnswerNothing) {
  VolumeData vd;
  EXPECT_EQ(vd.GetRayParameter(), nullptr);
  EXPECT_EQ(vd.GetRayCamera(), nullptr);
  EXPECT_EQ(vd.GetObjCount(), 0);
  Ray ray;
  SurfaceIntersection si;
  EXPECT_FALSE(vd.TraceGeometry(&ray, 100.0, RayHitID(), &si));
  Vector diffuse(1.0);
  IlluminanceSurfacePointData point;
  EXPECT_FALSE(vd.IlluminanceSurfacePoint(&point, &diffuse, nullptr));
  EXPECT_EQ(diffuse, Vector());
  vd.SkipRenderProcess();
}

TEST_F(VolumeDataTest, TheScreenReportsItsWorkAreaAndTestsMayChangeIt) {
  Int32 left = -1, top = -1, right = -1, bottom = -1;
  ASSERT_TRUE(GetScreenDimensions(0, 0, true, &left, &top, &right, &bottom));
  EXPECT_EQ(right - left, 1920);
  EXPECT_EQ(bottom - top, 1080);
  ASSERT_TRUE(GetScreenDimensions(0, 0, false, &left, &top, &right, &bottom));
  EXPECT_LT(bottom - top, 1080);
  hostctl::SetScreen({0, 0, 800, 600}, {0, 0, 800, 0});
  ASSERT_TRUE(GetScreenDimensions(0, 0, false, &left, &top, &right, &bottom));
  EXPECT_EQ(bottom - top, 0);
}

}  // namespace
}  // namespace rendertest
