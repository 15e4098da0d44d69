// Final renders of a real point file in a table of scenes, each compared with the picture the same
// scene gave when it was recorded: changes to how the render prepares and walks its splats keep every
// pixel as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "c4d.h"
#include "framed_view.h"
#include "host/hostrender.h"
#include "host/hostview.h"
#include "module_fixture.h"
#include "picture_hash.h"

namespace {

constexpr Int32 kWidth = 320;
constexpr Int32 kHeight = 240;

using testpicture::PictureHash;

class SplatRenderScenesTest : public testmodule::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_NE(LoadModule("sparvo", testmodule::ApiVersionOf("sparvo")), nullptr);
    // Aerial scan of a park by a river with trees, paths and a footbridge, coloured (110000 points).
    cloud_ = OpenExternalFile("pdal/laz/autzen_trim.laz", &document_);
    ASSERT_NE(cloud_, nullptr);
    view_ = testview::FramedActiveView(document_, kWidth, kHeight);
    ASSERT_TRUE(hostrender::AddRegisteredVideoPosts(document_->GetActiveRenderData()));
  }

  BaseDocument* document_ = nullptr;
  BaseObject* cloud_ = nullptr;
  BaseDraw* view_ = nullptr;
};

// A scene: what it changes of the cloud's parameters and of the render's setup, and the hash of the
// picture it gave.
struct Scene {
  const char* name;
  std::function<void(BaseContainer& cloud, hostrender::RenderSetup& setup, BaseDraw* view)> change;
  std::uint64_t hash;
};

TEST_F(SplatRenderScenesTest, EverySceneRendersTheRecordedPicture) {
  // The cloud's box, for cameras placed by it.
  const Vector centre = cloud_->GetMg() * cloud_->GetMp();
  const Vector radius = cloud_->GetRad();
  const Scene scenes[] = {
      {"default", [](BaseContainer&, hostrender::RenderSetup&, BaseDraw*) {}, 13580442697765734531ull},
      {"large splats", [](BaseContainer& c, hostrender::RenderSetup&, BaseDraw*) { c.SetFloat(1006, 9.0); },
       11808004273246654271ull},
      {"shaded spheres, host light",
       [](BaseContainer& c, hostrender::RenderSetup&, BaseDraw*) {
         c.SetFloat(1006, 6.0);
         c.SetInt32(1150, 1);
       },
       17574165138893195220ull},
      {"shaded spheres, facing ratio",
       [](BaseContainer& c, hostrender::RenderSetup&, BaseDraw*) {
         c.SetFloat(1006, 6.0);
         c.SetInt32(1150, 2);
       },
       17574165138893195220ull},
      {"outlines",
       [](BaseContainer& c, hostrender::RenderSetup&, BaseDraw*) {
         c.SetFloat(1006, 7.0);
         c.SetFloat(1151, 0.3);
       },
       14045531579978811201ull},
      {"polygons",
       [](BaseContainer& c, hostrender::RenderSetup&, BaseDraw*) {
         c.SetFloat(1006, 8.0);
         c.SetInt32(1161, 5);
         c.SetFloat(1162, 0.4);
       },
       4614631118926401148ull},
      {"opaque, no occlusion, distance ramp",
       [](BaseContainer& c, hostrender::RenderSetup&, BaseDraw*) {
         c.SetFloat(1006, 4.0);
         c.SetFloat(1222, 0.0);
         c.SetFloat(1223, 0.0);
         c.SetBool(1149, false);
         c.SetFloat(1147, 500.0);
       },
       9250446597438780007ull},
      {"world-sized splats",
       [](BaseContainer& c, hostrender::RenderSetup&, BaseDraw*) {
         c.SetInt32(1146, 1);
         c.SetFloat(1006, 30.0);
       },
       1001876064789344477ull},
      {"camera inside the cloud",
       [&](BaseContainer& c, hostrender::RenderSetup& setup, BaseDraw* view) {
         c.SetFloat(1006, 5.0);
         hostview::LookAt(view, centre, centre + Vector(radius.x, -radius.y * 0.5, radius.z * 0.3));
         setup = hostrender::SetupFromView(view, kEditorRenderFlags);
       },
       11481146399819844090ull},
      {"clipping distances",
       [&](BaseContainer& c, hostrender::RenderSetup& setup, BaseDraw*) {
         c.SetFloat(1006, 4.0);
         const Float distance = (centre - setup.camera.off).GetLength();
         setup.nearClip = distance - radius.GetLength() * 0.3;
         setup.farClip = distance + radius.GetLength() * 0.2;
         setup.nearClipOn = true;
         setup.farClipOn = true;
       },
       12737924717370874347ull},
      {"picture viewer",
       [](BaseContainer&, hostrender::RenderSetup& setup, BaseDraw*) {
         setup.flags = kPictureViewerRenderFlags;
       },
       16478387625119321588ull},
  };
  BaseContainer defaults = *cloud_->GetDataInstance();
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.name);
    *cloud_->GetDataInstance() = defaults;
    hostview::FrameDocument(view_, document_);
    ASSERT_TRUE(hostview::DrawView(view_, document_));
    hostrender::RenderSetup setup = hostrender::SetupFromView(view_, kEditorRenderFlags);
    scene.change(*cloud_->GetDataInstance(), setup, view_);
    hostrender::RenderImage image;
    std::string error;
    ASSERT_EQ(hostrender::RenderDocument(document_, setup, &image, &error), RENDERRESULT::OK) << error;
    ASSERT_EQ(image.width, kWidth);
    // Every scene shows a good part of the cloud.
    const Vector32 background = image.pixels.front();
    const auto shown = std::count_if(image.pixels.begin(), image.pixels.end(),
                                     [&](const Vector32& pixel) { return !(pixel == background); });
    EXPECT_GT(shown, kWidth * kHeight / 20);
    EXPECT_EQ(PictureHash(image), scene.hash) << scene.name << " shows " << shown << " pixels";
  }
}

}  // namespace
