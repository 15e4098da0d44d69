// Renders of the hair and the instances made from a real point file, in a table of scenes, each
// compared with the picture the same scene gave when it was recorded: changes to how the render holds
// and traces the generated geometry keep every pixel as it was.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "generator_fixture.h"
#include "host/hostgeometry.h"
#include "host/hostrender.h"
#include "host/hostview.h"
#include "picture_hash.h"

namespace generatortest {
namespace {

constexpr Int32 kHairShader = 1052741;
constexpr Int32 kWidth = 160;
constexpr Int32 kHeight = 120;

class GeneratedRenderScenesTest : public GeneratorTest {
 protected:
  void LinkHairShader() {
    BaseShader* shader = GiveCloudShader(kHairShader);
    ASSERT_NE(shader, nullptr);
    shader->GetDataInstance()->SetLink(1000, cloud_);
  }

  // A plane below the point at (its own size) and a distant light from above that casts shadows on it.
  void AddShadowedFloor(const Vector& at, Float size) {
    document_->InsertObject(
        hostgeometry::MakePrimitive(hostgeometry::Primitive::Plane, at - Vector(0.0, 0.3, 0.0), size),
        nullptr, nullptr);
    BaseObject* light = BaseObject::Alloc(Olight);
    ASSERT_NE(light, nullptr);
    document_->InsertObject(light, nullptr, nullptr);
    Matrix down = MatrixMove(at + Vector(0.0, 50.0, 0.0));
    down.v2 = Vector(0, 0, 1);
    down.v3 = Vector(0.3, -1, 0.2).GetNormalized();
    down.v1 = Cross(down.v2, down.v3).GetNormalized();
    down.v2 = Cross(down.v3, down.v1);
    light->SetMl(down);
    light->GetDataInstance()->SetInt32(LIGHT_TYPE, LIGHT_TYPE_DISTANT);
    light->GetDataInstance()->SetInt32(LIGHT_SHADOWTYPE, LIGHT_SHADOWTYPE_HARD);
  }
};

// A scene: the output mode, what it changes of the cloud (settings as the user sets them, its place,
// a shader, lights), where the camera looks from and at, and the hash of the picture it gave.
struct Scene {
  const char* name;
  Int32 mode;
  std::function<void()> change;
  // The camera as an offset from a point of the cloud (by index).
  int point;
  Vector eyeOffset;
  std::uint64_t hash;
};

Matrix MovedTurnedScaled(Float sx, Float sy, Float sz) {
  Matrix m = MatrixMove(Vector(-300.0, 40.0, 250.0));
  m.v1 = Vector(0.0, 0.0, sx);
  m.v2 = Vector(0.0, sy, 0.0);
  m.v3 = Vector(-sz, 0.0, 0.0);
  return m;
}

TEST_P(GeneratedRenderScenesTest, EverySceneRendersTheRecordedPicture) {
  const std::string file = testpaths::ExternalFile("pdal/laz/autzen_trim.laz").string();
  const Scene scenes[] = {
      {"hair with its shader, close", 3, [this] { LinkHairShader(); }, 0, Vector(0.0, 3.0, -12.0),
       7246432682203983360ull},
      {"hair with its shader, wide", 3, [this] { LinkHairShader(); }, 500, Vector(20.0, 60.0, -200.0),
       5968795827693406903ull},
      {"hair lit without a shader, shadows on a floor", 3, [this] { AddShadowedFloor(World(0), 40.0); }, 0,
       Vector(0.0, 4.0, -14.0), 12258227404440427141ull},
      {"hair, decimated, of a moved and turned cloud", 3,
       [this] {
         LinkHairShader();
         Set(kDecimation, GeData(Int32(2)));
         cloud_->SetMl(MovedTurnedScaled(1.0, 1.0, 1.0));
       },
       3, Vector(-5.0, 3.0, -20.0), 16951951643972327147ull},
      {"instances, close", 7, [] {}, 0, Vector(0.0, 0.2, -0.6), 11938487898444272148ull},
      {"instances, wide", 7, [] {}, 500, Vector(0.5, 2.0, -6.0), 10721176646684153901ull},
      {"instances of a moved, turned and stretched cloud, height colours", 7,
       [this] {
         cloud_->SetMl(MovedTurnedScaled(2.0, 0.5, 3.0));
         Set(1201, GeData(Int32(6)));
         Set(1203, GeData(0.5));
         Set(1204, GeData(-0.2));
       },
       7, Vector(0.3, 0.5, -1.5), 17307193681239961393ull},
      {"instances with a falloff, reversed gradient", 7,
       [this] {
         Set(1201, GeData(Int32(7)));
         Set(1202, GeData(true));
         Set(1501, GeData(cloud_->GetMg() * Vector()));
         Set(1504, GeData(200.0));
         Set(1505, GeData(0.5));
       },
       0, Vector(0.2, 0.3, -1.0), 7768971997869224736ull},
      {"instances casting shadows on a floor", 7, [this] { AddShadowedFloor(World(0), 6.0); }, 0,
       Vector(0.0, 0.8, -2.0), 13956487996290387995ull},
  };
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.name);
    // Each scene starts from the freshly opened file.
    Open(file);
    scene.change();
    SetMode(scene.mode);
    const Vector target = World(static_cast<size_t>(scene.point));
    const hostrender::RenderImage image = RenderFrom(target + scene.eyeOffset, target, kWidth, kHeight);
    ASSERT_EQ(image.width, kWidth);
    const Vector32 background = image.pixels.front();
    const auto shown = std::count_if(image.pixels.begin(), image.pixels.end(),
                                     [&](const Vector32& pixel) { return !(pixel == background); });
    EXPECT_GT(shown, kWidth * kHeight / 200);
    EXPECT_EQ(testpicture::PictureHash(image), scene.hash) << scene.name << " shows " << shown << " pixels";
    KillDocument(document_);
  }
}

INSTANTIATE_TEST_SUITE_P(Sparvo, GeneratedRenderScenesTest, ::testing::Values("sparvo"));

}  // namespace
}  // namespace generatortest
