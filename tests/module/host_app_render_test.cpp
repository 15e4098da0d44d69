// The host application's render and add actions as a user runs them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <memory>
#include <string>

#include "c4d.h"
#include "host/hostctl.h"
#include "host_app_run.h"
#include "module_fixture.h"
#include "png_read.h"
#include "test_paths.h"

namespace {

// The deleter makes the smart pointer release a loaded document through BaseDocument::Free instead
// of delete, so the document is freed even when an ASSERT returns early from the test.
struct DocumentFree {
  void operator()(BaseDocument* doc) const { BaseDocument::Free(doc); }
};
using DocumentPtr = std::unique_ptr<BaseDocument, DocumentFree>;

using testapp::RunHostApp;

// sRGB byte of the view's background.
int BackgroundByte() {
  // Vector(0.05) sets all three channels to the same linear level, so only x is needed: it is
  // converted to sRGB and scaled and rounded to a 0–255 byte for comparison with the decoded PNG.
  const Vector encoded = TransformColor(Vector(0.05), COLORSPACETRANSFORMATION::LINEAR_TO_SRGB);
  return static_cast<int>(std::lround(encoded.x * 255.0));
}

// Each test gets its own scratch folder; paths inside it are built with operator/ and turned into
// strings for the command line.
class HostAppRenderTest : public testmodule::ModuleTest {
 protected:
  testpaths::ScratchDir scratch_;
};

TEST_F(HostAppRenderTest, AddedPrimitivesAreListedRenderedAndSavedWithTheScene) {
  const std::string scene = (scratch_ / "primitives.scn").string();
  const std::string picture = (scratch_ / "primitives.png").string();
  std::string output;
  // The commands run left to right: a new document, a cube of size 100 at the origin, a sphere of
  // size 600 behind it, the object listing, then saving the scene and rendering a 64x48 picture
  // from the given camera.
  ASSERT_EQ(RunHostApp("--size 64x48 --camera 0,0,-500,0,0,0 new add cube 0,0,0 100 add sphere 0,0,400 600 "
                       "objects save " +
                           scene + " render " + picture,
                       &output),
            0)
      << output;
  EXPECT_NE(output.find("added Cube\n"), std::string::npos) << output;
  // The listing prints one line per top-level object in the order they were added, with both
  // objects sharing the same first column.
  EXPECT_NE(output.find("\n5100 \"Cube\" -\n5100 \"Sphere\" -\n"), std::string::npos) << output;
  EXPECT_NE(output.find("rendered " + picture + " (64x48)\n"), std::string::npos) << output;

  const testpng::DecodedPng png = testpng::ReadPng(picture);
  ASSERT_EQ(png.width, 64u);
  ASSERT_EQ(png.height, 48u);
  // The cube's face looks at the camera, which lights a scene without lights; the corner sees nothing.
  EXPECT_EQ(png.Pixel(32, 24), (std::vector<int>{255, 255, 255}));
  // The corner is compared against the computed background byte on all three channels, so a change
  // to the view's background colour shows up here.
  const int background = BackgroundByte();
  EXPECT_EQ(png.Pixel(0, 0), (std::vector<int>{background, background, background}));

  // The module is loaded in the test process as well, at release 21, before the saved scene is
  // read back.
  ASSERT_NE(LoadModule("sparvo", hostctl::kApiRelease21), nullptr);
  String error;
  const DocumentPtr doc(LoadDocument(Filename(String(scene)), SCENEFILTER::OBJECTS, &error));
  ASSERT_NE(doc, nullptr) << error.GetStdString();
  // The cube is expected to be the second top-level object of the loaded document; the ternary
  // avoids dereferencing an empty document, and dynamic_cast yields null for a non-polygon object,
  // so the next ASSERT stops the test in both cases.
  auto* cube =
      dynamic_cast<PolygonObject*>(doc->GetFirstObject() ? doc->GetFirstObject()->GetNext() : nullptr);
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->GetName().GetStdString(), "Cube");
  // Size 100 is the edge length: 8 points and 6 quads, centred on the origin, so the corner at
  // index 7 lies at half the size, (50, 50, 50).
  EXPECT_EQ(cube->GetPointCount(), 8);
  EXPECT_EQ(cube->GetPolygonCount(), 6);
  EXPECT_EQ(cube->GetMg().off, Vector());
  EXPECT_EQ(cube->GetPointR()[7], Vector(50, 50, 50));
}

TEST_F(HostAppRenderTest, RenderFramesTheSceneAsDrawDoesInBothRenderKinds) {
  // Each run goes once with the default render and once with the editor render; the kind carries
  // its own trailing space so it joins the command line.
  for (const std::string kind : {"", "--editor "}) {
    SCOPED_TRACE(kind);
    const std::string drawn = (scratch_ / "drawn.png").string();
    const std::string rendered = (scratch_ / "rendered.png").string();
    std::string output;
    ASSERT_EQ(
        RunHostApp(kind + "new add sphere 100,20,-30 80 draw " + drawn + " render " + rendered, &output), 0)
        << output;
    const testpng::DecodedPng draw = testpng::ReadPng(drawn);
    const testpng::DecodedPng render = testpng::ReadPng(rendered);
    // Without --size the picture is 800x600.
    ASSERT_EQ(render.width, 800u);
    ASSERT_EQ(render.height, 600u);
    ASSERT_EQ(draw.width, 800u);
    // Both frame the sphere in the middle, and the background is the view's.
    EXPECT_NE(render.Pixel(400, 300), render.Pixel(0, 0));
    EXPECT_EQ(render.Pixel(0, 0), draw.Pixel(0, 0));
    EXPECT_EQ(render.Pixel(799, 599), draw.Pixel(799, 599));
  }
}

// Each case must exit normally with a non-zero status and print its answer.
TEST_F(HostAppRenderTest, BadInputGetsAClearAnswerAndNoCrash) {
  struct Case {
    std::string arguments;
    std::string answer;
  };
  const std::string picture = (scratch_ / "bad.png").string();
  // Both a zero size and an oversized size get the same answer; a camera of six finite numbers
  // such as 1,1,1,1,1,1 is still refused, so the check covers more than count and finiteness.
  const Case cases[] = {
      {"--size 0x0 new render " + picture, "--size needs WxH"},
      {"--size 99999x99999 new render " + picture, "--size needs WxH"},
      {"--camera nan,0,0,0,0,0 new render " + picture, "--camera needs six numbers"},
      {"--camera 1,1,1,1,1,1 new render " + picture, "--camera needs six numbers"},
      {"render " + picture, "there is no document"},
      {"new render", "render needs a PNG path"},
      {"new add cone 0,0,0 1", "add needs plane, cube or sphere"},
      {"new add cube 0,0 1", "add needs the centre as three numbers"},
      {"new add cube 0,nan,0 1", "add needs the centre as three numbers"},
      {"new add cube 0,0,0 -1", "add needs a size above 0"},
      {"new add cube 0,0,0 inf", "add needs a size above 0"},
      {"new add cube 0,0,0", "add needs a kind, a centre X,Y,Z and a size"},
      {"new render /nonexistent-folder/x.png", "cannot write"},
  };
  for (const Case& c : cases) {
    std::string output;
    const int status = RunHostApp(c.arguments, &output);
    // WIFEXITED is false when the process ended by a signal, so a crash fails here before the exit
    // status is read.
    ASSERT_TRUE(WIFEXITED(status)) << c.arguments << "\n" << output;
    EXPECT_NE(WEXITSTATUS(status), 0) << c.arguments;
    EXPECT_NE(output.find(c.answer), std::string::npos) << c.arguments << "\n" << output;
  }
}

}  // namespace
