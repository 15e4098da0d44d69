// The two shaders of the generated geometry: the hair shader hands the hair renderer the cloud's
// colours per guide, the multi-instance shader the instances' colours; renders of real files show
// hair and instances in the cloud's colours.
#include <cstring>
#include <fstream>

#include "generator_fixture.h"
#include "host/hostgeometry.h"
#include "host/hostrender.h"
#include "host/hostview.h"

namespace generatortest {
namespace {

constexpr Int32 kHairShader = 1052741;

// Ten points along x with colours of their own (8-bit in the file).
void WriteTenColouredPoints(const std::filesystem::path& path) {
  std::ofstream out(path);
  for (int i = 0; i < 10; ++i)
    out << i << " 0 0 " << 20 * i << " " << 250 - 20 * i << " " << 10 * i << "\n";
}

class GeneratedRenderTest : public GeneratorTest {
 protected:
  // Renders the whole cloud from the front and above.
  hostrender::RenderImage RenderAll() {
    Vector lo(kMaxFloat), hi(-kMaxFloat);
    for (size_t i = 0; i < Shown().size(); ++i) {
      const Vector w = World(i);
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], w[a]);
        hi[a] = std::max(hi[a], w[a]);
      }
    }
    const Vector centre = (lo + hi) * 0.5;
    const Float extent = std::max((hi - lo).GetLength(), 1.0);
    return RenderFrom(centre + Vector(0.0, extent * 0.3, -extent), centre, 200, 150);
  }

  // How many pixels show something, and how many of them show one of the cloud's colours.
  std::pair<Int32, Int32> CountCloudColouredPixels(const hostrender::RenderImage& image) const {
    std::vector<Vector> colours;
    for (const ShownPoint& p : Shown())
      colours.push_back(p.colour);
    Int32 lit = 0, matching = 0;
    for (const Vector32& pixel : image.pixels) {
      const Vector c(pixel);
      if ((c - hostview::kBackground).GetLength() < 1e-6) continue;
      ++lit;
      for (const Vector& colour : colours) {
        if ((colour - c).GetLength() < 1e-4) {
          ++matching;
          break;
        }
      }
    }
    return {lit, matching};
  }
};

TEST_P(GeneratedRenderTest, TheHairShaderHandsOutTheColoursOfTheGuidesPoints) {
  WriteTenColouredPoints(scratch_ / "ten.xyz");
  Open(scratch_ / "ten.xyz");
  Set(kDecimation, GeData(Int32(2)));  // every 4th point
  BaseShader* shader = GiveCloudShader(kHairShader);
  ASSERT_NE(shader, nullptr);
  shader->GetDataInstance()->SetLink(1000, cloud_);
  // The hair system asks for the record; without a message record there is nothing to answer.
  EXPECT_FALSE(shader->Message(MSG_HAIR_GET_OBJECT_RECORD, nullptr));
  HairPluginMessage message;
  ASSERT_TRUE(shader->Message(MSG_HAIR_GET_OBJECT_RECORD, &message));
  ASSERT_NE(message.record, nullptr);
  const auto* record = static_cast<const UChar*>(message.record);
  Int32 id = 0, length = 0;
  HairColorCallback callback = nullptr;
  std::memcpy(&id, record, 4);
  std::memcpy(&length, record + 4, 4);
  std::memcpy(&callback, record + 72, sizeof callback);
  EXPECT_EQ(id, 1000);
  EXPECT_EQ(length, 128);
  ASSERT_NE(callback, nullptr);
  auto* data = dynamic_cast<ShaderData*>(shader->GetNodeData());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(callback(data, 0), Vector(1.0));  // before a render: white
  InitRenderStruct irs(document_);
  ASSERT_EQ(data->InitRender(shader, irs), INITRENDERRESULT::OK);
  const std::vector<ShownPoint> shown = Shown();
  ASSERT_EQ(shown.size(), 3u);  // points 0, 4 and 8
  for (Int32 g = 0; g < 3; ++g)
    EXPECT_EQ(callback(data, g), shown[static_cast<size_t>(g)].colour) << g;
  EXPECT_EQ(callback(data, 3), Vector(1.0));
  EXPECT_EQ(callback(data, -1), Vector(1.0));
  EXPECT_EQ(data->Output(shader, nullptr), Vector());
  data->FreeRender(shader);
  EXPECT_EQ(callback(data, 0), Vector(1.0));
}

TEST_P(GeneratedRenderTest, HairRendersInTheCloudsColours) {
  OpenRealCloud();
  BaseShader* shader = GiveCloudShader(kHairShader);
  ASSERT_NE(shader, nullptr);
  shader->GetDataInstance()->SetLink(1000, cloud_);
  SetMode(3);
  ASSERT_NE(dynamic_cast<HairObject*>(cloud_->GetCache()), nullptr);
  ASSERT_NE(cloud_->GetCache()->GetTag(Ttexture), nullptr);  // copied from the cloud
  const hostrender::RenderImage image = RenderAll();
  const auto [lit, matching] = CountCloudColouredPixels(image);
  EXPECT_GT(lit, 200 * 150 / 20);
  EXPECT_EQ(matching, lit);
  std::string error;
  EXPECT_TRUE(hostrender::WritePng(image, (scratch_ / "hair.png").string(), &error)) << error;
}

TEST_P(GeneratedRenderTest, InstancesRenderInTheCloudsColours) {
  OpenRealCloud();
  SetMode(7);
  // Close to the first point: the spheres have a radius of a tenth of a unit, in a scan some thousands of
  // units wide.
  const Vector first = World(0);
  const hostrender::RenderImage image = RenderFrom(first + Vector(0.0, 0.6, -2.0), first, 200, 150);
  const auto [lit, matching] = CountCloudColouredPixels(image);
  EXPECT_GT(lit, 200);
  EXPECT_EQ(matching, lit);
}

// The instances' ray objects move in the render's list from one render to the next; every render
// finds each instance's colour by its own list.
TEST_P(GeneratedRenderTest, InstanceColoursFollowTheRayObjectsOfEachRender) {
  std::ofstream(scratch_ / "six.xyz") << "-0.5 0 0 255 0 0\n-0.3 0 0 0 255 0\n-0.1 0 0 0 0 255\n"
                                         "0.1 0 0 255 255 0\n0.3 0 0 0 255 255\n0.5 0 0 255 0 255\n";
  Open(scratch_ / "six.xyz");
  SetMode(7);
  const std::vector<ShownPoint> shown = Shown();
  ASSERT_EQ(shown.size(), 6u);
  for (int render = 0; render < 2; ++render) {
    for (size_t i = 0; i < shown.size(); ++i) {
      // A small render straight at instance i: its centre pixel shows the instance.
      const Vector at = World(i);
      const hostrender::RenderImage image = RenderFrom(at + Vector(0.0, 0.0, -1.0), at, 21, 21);
      const Vector pixel = image.Pixel(10, 10);
      EXPECT_NEAR((pixel - shown[i].colour).GetLength(), 0.0, 1e-4)
          << "render " << render << " instance " << i;
    }
    // Seven objects before the cloud: its instances become ray objects 7 to 12 of the next renders.
    for (int cube = 0; cube < 7 && render == 0; ++cube)
      document_->InsertObject(
          hostgeometry::MakePrimitive(hostgeometry::Primitive::Cube, Vector(1000.0 + 2.0 * cube, 0, 0), 1.0),
          nullptr, nullptr);
  }
}

// A cloud moved (and turned) in the scene: its hair markers and its instances render where its
// points lie, each in its point's colour.
TEST_P(GeneratedRenderTest, HairAndInstancesOfAMovedCloudRenderAtItsPoints) {
  std::ofstream(scratch_ / "six.xyz") << "-0.5 0 0 255 0 0\n-0.3 0 0 0 255 0\n-0.1 0 0 0 0 255\n"
                                         "0.1 0 0 255 255 0\n0.3 0 0 0 255 255\n0.5 0 0 255 0 255\n";
  Open(scratch_ / "six.xyz");
  Matrix placed = MatrixMove(Vector(1000.0, 20.0, -5.0));
  placed.v1 = Vector(0, 0, 1);
  placed.v3 = Vector(-1, 0, 0);
  cloud_->SetMl(placed);
  BaseShader* shader = GiveCloudShader(kHairShader);
  ASSERT_NE(shader, nullptr);
  shader->GetDataInstance()->SetLink(1000, cloud_);
  const std::vector<ShownPoint> shown = Shown();
  ASSERT_EQ(shown.size(), 6u);
  for (const Int32 mode : {3, 7}) {
    SetMode(mode);
    for (size_t i = 0; i < shown.size(); ++i) {
      // A small render straight at point i from the side: its centre pixel shows the point's marker or
      // sphere.
      const Vector at = World(i);
      const hostrender::RenderImage image = RenderFrom(at + Vector(-1.0, 0.0, 0.0), at, 21, 21);
      EXPECT_NEAR((image.Pixel(10, 10) - shown[i].colour).GetLength(), 0.0, 1e-4)
          << "mode " << mode << " point " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothModules, GeneratedRenderTest, ::testing::Values("sparvo", "sparvo2"));

}  // namespace
}  // namespace generatortest
