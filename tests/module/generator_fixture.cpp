/*
 * Gives the fixture its helpers for reading, equipping, rendering and reloading the cloud. Shown
 * asks the cloud, by two messages with the same step, for its positions and colours and pairs them
 * by index; World and the tests build on that list. GiveCloudShader puts a new material with one
 * shader onto the cloud through a new texture tag. RenderFrom aims the active view and renders the
 * document. SaveAndLoad swaps document_ and cloud_ for those of the reloaded file.
 */
#include "generator_fixture.h"

#include "host/hostview.h"
#include "request_buffer.h"

namespace generatortest {

namespace {

constexpr Int32 kGetColourVectors = 1039922;
constexpr Int32 kGetPositions = 1039924;

Int32 DecimationStep(const BaseObject& op) {
  const Int32 decimation = op.GetDataInstance()->GetInt32(kDecimation);
  // Decimation d in 1..5 gives a step of 2^d: d = 2 gives 4, so ten points show 0, 4 and 8. Zero
  // or any value outside that range gives step 1.
  return decimation >= 1 && decimation <= 5 ? 1 << decimation : 1;
}

}  // namespace

std::vector<ShownPoint> GeneratorTest::Shown() const {
  testmodule::RequestBuffer<Vector> positions, colours;
  positions.step = colours.step = DecimationStep(*cloud_);
  std::vector<ShownPoint> shown;
  // Either request failing gives an empty list.
  if (!cloud_->Message(kGetPositions, &positions) || !cloud_->Message(kGetColourVectors, &colours))
    return shown;
  EXPECT_EQ(positions.count, colours.count);
  // Pairs only up to the shorter count; the EXPECT above reports a mismatch.
  for (Int32 i = 0; i < positions.count && i < colours.count; ++i)
    shown.push_back({positions.elements[i], colours.elements[i]});
  return shown;
}

BaseShader* GeneratorTest::GiveCloudShader(Int32 type) {
  BaseMaterial* material = BaseMaterial::Alloc(Mmaterial);
  EXPECT_NE(material, nullptr);
  if (!material) return nullptr;
  document_->InsertMaterial(material);
  BaseShader* shader = BaseShader::Alloc(type);
  EXPECT_NE(shader, nullptr);
  if (!shader) return nullptr;
  material->InsertShader(shader);
  auto* tag = static_cast<TextureTag*>(cloud_->MakeTag(Ttexture));
  tag->SetMaterial(material);
  return shader;
}

hostrender::RenderImage GeneratorTest::RenderFrom(const Vector& eye, const Vector& target, Int32 width,
                                                  Int32 height) {
  BaseDraw* view = document_->GetActiveBaseDraw();
  hostview::SetViewSize(view, width, height);
  hostview::LookAt(view, eye, target);
  const Float distance = (target - eye).GetLength();
  // Clip planes scale with the distance: at distance 2 they are 0.002 and 2000.
  hostview::SetClipRange(view, distance * 1e-3, distance * 1e3);
  hostrender::RenderImage image;
  std::string error;
  EXPECT_EQ(hostrender::RenderDocument(document_, hostrender::SetupFromView(view, kEditorRenderFlags), &image,
                                       &error),
            RENDERRESULT::OK)
      << error;
  return image;
}

void GeneratorTest::SaveAndLoad() {
  const std::string path = (scratch_ / "generated.scn").string();
  String error;
  ASSERT_TRUE(SaveDocument(document_, Filename(String(path)), &error)) << error.GetStdString();
  BaseDocument* loaded = LoadDocument(Filename(String(path)), SCENEFILTER::OBJECTS, &error);
  ASSERT_NE(loaded, nullptr) << error.GetStdString();
  InsertBaseDocument(loaded);
  SetActiveDocument(loaded);
  // The old document goes only after the loaded one is inserted and active.
  KillDocument(document_);
  document_ = loaded;
  // As in Open, the first object is taken as the cloud.
  cloud_ = document_->GetFirstObject();
  ASSERT_NE(cloud_, nullptr);
  document_->ExecutePasses(nullptr, true, true, true, 0);
}

}  // namespace generatortest
