// A real point file of another project opened through the host, drawn by the real modules into the
// view and picked on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "c4d.h"
#include "framed_view.h"
#include "host/hostctl.h"
#include "host/hostrender.h"
#include "host/hostview.h"
#include "module_fixture.h"
#include "test_paths.h"

namespace {

constexpr Int32 kPointCloudObject = 1039909;

class RealCloudViewTest : public testmodule::ModuleTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_NE(LoadModule(GetParam(), testmodule::ApiVersionOf(GetParam())), nullptr);
    // Aerial scan of a park by a river with trees, paths and a footbridge, coloured (110000 points).
    cloud_ = OpenExternalFile("pdal/laz/autzen_trim.laz", &document_);
    ASSERT_NE(cloud_, nullptr);
    ASSERT_EQ(cloud_->GetType(), kPointCloudObject);
    cloud_->GetDataInstance()->SetFloat(1006, 2.0);
    view_ = testview::FramedActiveView(document_, 200, 150);
  }

  // Renders through the view's camera at its size with the installed video posts.
  void RenderThroughView(hostrender::RenderImage& rendered) {
    ASSERT_TRUE(hostrender::AddRegisteredVideoPosts(document_->GetActiveRenderData()));
    std::string error;
    ASSERT_EQ(hostrender::RenderDocument(document_, hostrender::SetupFromView(view_, kEditorRenderFlags),
                                         &rendered, &error),
              RENDERRESULT::OK)
        << error;
  }

  BaseDocument* document_ = nullptr;
  BaseObject* cloud_ = nullptr;
  BaseDraw* view_ = nullptr;
};

TEST_P(RealCloudViewTest, TheCloudFillsTheViewInItsOwnColours) {
  const std::vector<std::uint8_t> image = hostview::ReadImage(view_);
  ASSERT_EQ(image.size(), 200u * 150u * 4u);
  const hostview::Pixel background = hostview::ReadPixel(view_, 0, 0);
  Int32 lit = 0, greenish = 0;
  std::set<UInt32> colours;
  for (size_t i = 0; i < image.size(); i += 4) {
    if (image[i] == background.r && image[i + 1] == background.g && image[i + 2] == background.b) continue;
    ++lit;
    greenish += image[i + 1] > image[i] && image[i + 1] > image[i + 2] ? 1 : 0;
    colours.insert(static_cast<UInt32>(image[i] << 16 | image[i + 1] << 8 | image[i + 2]));
  }
  EXPECT_GT(lit, 200 * 150 / 5);     // a good part of the view
  EXPECT_GT(greenish, lit / 3);      // meadows and trees
  EXPECT_GT(colours.size(), 1000u);  // a photograph's colours, not a few flat ones
  EXPECT_EQ(cloud_->GetDataInstance()->GetString(1301), "110000");
  const testpaths::ScratchDir scratch;
  std::string error;
  ASSERT_TRUE(hostview::WritePng(view_, (scratch / "autzen.png").string(), &error)) << error;
  EXPECT_GT(std::filesystem::file_size(scratch / "autzen.png"), 10000u);
}

TEST_P(RealCloudViewTest, AnArmedPickPlacesTheClipFramePointOnTheCloud) {
  ASSERT_TRUE(hostctl::PressButton(cloud_, 1275));
  auto* data = dynamic_cast<ObjectData*>(cloud_->GetNodeData());
  ASSERT_NE(data, nullptr);
  data->DetectHandle(cloud_, view_, 100, 75, QUALIFIER::MOUSEHIT);
  const Vector picked = cloud_->GetDataInstance()->GetVector(1272);
  EXPECT_NE(picked, Vector(0, 1, 0));  // the default moved onto the surface
  const Vector screen = view_->WS(cloud_->GetMg() * picked);
  EXPECT_NEAR(screen.x, 100.0, 1e-3);
  EXPECT_NEAR(screen.y, 75.0, 1e-3);
  // Near the ground: within the cloud's height range.
  EXPECT_GE(picked.y, cloud_->GetDataInstance()->GetFloat(1073) - 1.0);
  EXPECT_LE(picked.y, cloud_->GetDataInstance()->GetFloat(1075) + 1.0);
}

// The render's linear colour as the view stores it: sRGB-encoded 8-bit channels.
hostview::Pixel AsViewPixel(const Vector& linear) {
  const Vector srgb = TransformColor(linear, COLORSPACETRANSFORMATION::LINEAR_TO_SRGB);
  const auto channel = [](Float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
  };
  return {channel(srgb.x), channel(srgb.y), channel(srgb.z), 255};
}

TEST_P(RealCloudViewTest, TheRenderShowsTheCloudWhereAndAsTheViewDoes) {
  // Opaque splats of the view's point size, rendered through the view's camera at its size.
  cloud_->GetDataInstance()->SetFloat(1222, 0.0);
  hostrender::RenderImage rendered;
  ASSERT_NO_FATAL_FAILURE(RenderThroughView(rendered));
  ASSERT_EQ(rendered.width, 200);
  const hostview::Pixel background = hostview::ReadPixel(view_, 0, 0);
  ASSERT_EQ(AsViewPixel(rendered.Pixel(0, 0)), background);
  Int32 drawn = 0, both = 0, renderedOnly = 0;
  Float difference = 0.0;
  for (Int32 y = 0; y < 150; ++y)
    for (Int32 x = 0; x < 200; ++x) {
      const hostview::Pixel view = hostview::ReadPixel(view_, x, y);
      const hostview::Pixel render = AsViewPixel(rendered.Pixel(x, y));
      const bool inView = !(view == background), inRender = !(render == background);
      drawn += inView;
      renderedOnly += inRender && !inView;
      if (!inView || !inRender) continue;
      ++both;
      difference += std::abs(view.r - render.r) + std::abs(view.g - render.g) + std::abs(view.b - render.b);
    }
  EXPECT_GT(drawn, 200 * 150 / 5);
  EXPECT_GT(both, drawn * 8 / 10) << "the render covers what the view shows";
  EXPECT_LT(renderedOnly, drawn / 10) << "and little else";
  EXPECT_LT(difference / (3.0 * both), 20.0) << "in the view's colours";
}

// While a render runs, the view's vertices wait outside the driver's memory (or stay in it when they
// cannot be written out); the next draw shows the same picture from the same sub-buffers, without the
// cloud building its vertices again, and the render is the same either way. Sub-buffers released
// while they wait take their place in the file with them.
TEST_P(RealCloudViewTest, ADrawAfterARenderShowsTheSamePictureWithoutBuildingAgain) {
  // A copy beside it: two objects' vertices, more than one sub-buffer to each file.
  auto* copy = static_cast<BaseObject*>(cloud_->GetClone(COPYFLAGS::NONE, nullptr));
  ASSERT_NE(copy, nullptr);
  copy->SetMg(MatrixMove(Vector(cloud_->GetRad().x, 0, 0)) * cloud_->GetMg());
  document_->InsertObject(copy, nullptr, cloud_);
  ASSERT_TRUE(hostview::DrawView(view_, document_));
  const std::vector<std::uint8_t> before = hostview::ReadImage(view_);
  const Int64 subBuffers = hostview::LiveSubBufferCount();
  ASSERT_GE(subBuffers, 2 * 32);
  const auto building = [](const hostctl::ConsoleEvent& e) { return e.text.starts_with("Building Layer"); };
  ASSERT_TRUE(std::ranges::any_of(hostctl::Events(), building)) << "the first draw built them";
  std::vector<hostrender::RenderImage> renders;
  for (const bool parkingFails : {false, false, true}) {
    SCOPED_TRACE(parkingFails ? "parking fails" : "parking");
    hostview::FailVertexParking(parkingFails);
    ASSERT_NO_FATAL_FAILURE(RenderThroughView(renders.emplace_back()));
    EXPECT_EQ(hostview::ParkedSubBufferCount(), parkingFails ? 0 : subBuffers);
    const size_t eventsBefore = hostctl::Events().size();
    ASSERT_TRUE(hostview::DrawView(view_, document_));
    EXPECT_EQ(hostview::ReadImage(view_), before);
    EXPECT_EQ(hostview::ParkedSubBufferCount(), 0);
    EXPECT_EQ(hostview::LiveSubBufferCount(), subBuffers);
    const std::vector<hostctl::ConsoleEvent> events = hostctl::Events();
    EXPECT_TRUE(
        std::none_of(events.begin() + static_cast<std::ptrdiff_t>(eventsBefore), events.end(), building));
    EXPECT_EQ(renders.back().pixels, renders.front().pixels);
  }
  hostview::FailVertexParking(false);
  ASSERT_NO_FATAL_FAILURE(RenderThroughView(renders.emplace_back()));
  ASSERT_EQ(hostview::ParkedSubBufferCount(), subBuffers);
  for (BaseObject** object : {&cloud_, &copy}) {
    (*object)->Remove();
    BaseObject::Free(*object);
  }
  EXPECT_EQ(hostview::ParkedSubBufferCount(), 0);
  EXPECT_EQ(hostview::LiveSubBufferCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modules, RealCloudViewTest, ::testing::Values("sparvo", "sparvo2"));

}  // namespace
