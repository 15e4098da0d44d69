// The video posts of a render: the calls in the host's order, what they are handed, what their
// per-sample and per-pixel calls can do to the picture, and stopping a render.
#include <atomic>
#include <thread>
#include <vector>

#include "render_fixture.h"

namespace rendertest {
namespace {

// The plugin id under which SetUp registers the recording video post.
constexpr Int32 kRecorderId = 1999401;

// What a recording video post saw; the test owns it, the video post writes to it.
struct Recording {
  // Holds entries such as "render open" and "info"; Execute appends one for each call,
  // GetRenderInfo one for each info request.
  std::vector<std::string> calls;  // Execute and GetRenderInfo, in order
  std::vector<BaseDocument*> documents;
  std::vector<RENDERFLAGS> flags;
  std::vector<Int32> resolutions;     // xres, yres as the volume data of RENDER open tells them
  // Receives two entries at each RENDER open: the frame the host passes and the frame that the
  // document's time gives.
  std::vector<Int32> renderedFrames;  // the frame and the document's frame at each RENDER open
  // Atomic because the per-sample and per-pixel calls are counted from the render's worker
  // threads, which can run at once.
  std::atomic<Int64> samples{0};
  std::atomic<Int64> pixels{0};
  std::atomic<Int64> pixelsWithHit{0};
  // The thread of the most recent Execute call; the order test expects it to be the test's own
  // thread.
  std::thread::id executeThread;
  // What the video post does.
  VIDEOPOSTINFO info = VIDEOPOSTINFO::CALCVOLUMETRIC | VIDEOPOSTINFO::EXECUTEPIXEL;
  // Returned only from the RENDER open call; every other Execute call returns OK.
  RENDERRESULT openRender = RENDERRESULT::OK;
  bool paintLeftHalf = false;  // samples left of the middle become opaque blue
  bool breakAtFirstPixel = false;
  bool skipAtFirstSample = false;
  // With -1, RenderEngineCheck accepts every engine id except -1.
  Int32 refusedEngine = -1;  // the render engine the video post does not work with
  // The render's thread as last handed to Execute; ExecutePixel ends it to request a break.
  BaseThread* thread = nullptr;
};
// The host builds the video post itself through Alloc, so it reaches the test's Recording through
// this pointer. SetUp sets it and TearDown clears it.
Recording* g_recording = nullptr;

// Any value other than the three listed calls gives "?".
const char* CallName(VIDEOPOSTCALL call) {
  switch (call) {
    case VIDEOPOSTCALL::FRAMESEQUENCE:
      return "framesequence";
    case VIDEOPOSTCALL::FRAME:
      return "frame";
    case VIDEOPOSTCALL::RENDER:
      return "render";
  }
  return "?";
}

class RecordingVideoPost : public VideoPostData {
 public:
  static NodeData* Alloc() { return NewObjClear<RecordingVideoPost>(); }
  VIDEOPOSTINFO GetRenderInfo(BaseVideoPost*) override {
    g_recording->calls.push_back("info");
    return g_recording->info;
  }
  RENDERRESULT Execute(BaseVideoPost*, VideoPostStruct* vps) override {
    Recording& r = *g_recording;
    r.calls.push_back(std::string(CallName(vps->call)) + (vps->open ? " open" : " close"));
    r.documents.push_back(vps->doc);
    r.flags.push_back(vps->renderflags);
    r.executeThread = std::this_thread::get_id();
    r.thread = vps->thread;
    // Only the RENDER open call records the resolution and the frames. If no volume data is
    // passed, resolutions stays empty.
    if (vps->call == VIDEOPOSTCALL::RENDER && vps->open) {
      const RayParameter* parameter = vps->vd ? vps->vd->GetRayParameter() : nullptr;
      if (parameter) r.resolutions = {parameter->xres, parameter->yres};
      r.renderedFrames.push_back(vps->frame);
      // Compared with vps->frame to show that the document's time has been moved to the frame
      // being rendered.
      r.renderedFrames.push_back(vps->doc->GetTime().GetFrame(vps->doc->GetFps()));
      return r.openRender;
    }
    return RENDERRESULT::OK;
  }
  void CalcVolumetric(BaseVideoPost*, VolumeData* vd) override {
    Recording& r = *g_recording;
    ++r.samples;
    // The sample is still painted below; skipping only affects the samples that follow.
    if (r.skipAtFirstSample) vd->SkipRenderProcess();
    // A point 100 units along the ray is taken into camera space and then onto the screen, which
    // tells which half of the picture the sample falls in.
    const Vector screen = vd->CameraToScreen(~vd->GetRayCamera()->m * (vd->ray->p + vd->ray->v * 100.0));
    // The split point is xres / 2, which is 32 for the fixture's 64-pixel width.
    if (r.paintLeftHalf && screen.x < vd->GetRayParameter()->xres / 2) {
      vd->col = Vector(0, 0, 1);
      vd->trans = Vector(0.0);
    }
  }
  Bool RenderEngineCheck(BaseVideoPost*, Int32 id) override { return id != g_recording->refusedEngine; }
  void ExecutePixel(BaseVideoPost*, PixelPost* px, Int32, Int32, Int32) override {
    Recording& r = *g_recording;
    ++r.pixels;
    // Counts pixels whose volume data names a hit object, which lets a test tell covered pixels
    // from background.
    if (px->vd && px->vd->op) ++r.pixelsWithHit;
    // Ends the thread the render was given, but only when the test supplied one through the setup.
    if (r.breakAtFirstPixel && r.thread) r.thread->End();
  }
};

class VideoPostTest : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    g_recording = &recording_;
    // g_recording is set before registration, so the post already has a Recording when the host
    // first calls it. The registered post is then added to the document's active render data.
    ASSERT_TRUE(RegisterVideoPostPlugin(kRecorderId, "Recorder", 0, RecordingVideoPost::Alloc, "", 0, 0));
    ASSERT_TRUE(hostrender::AddRegisteredVideoPosts(doc_->GetActiveRenderData()));
  }
  void TearDown() override {
    // The host is reset before the pointer is cleared, so the global never points at a Recording
    // that is being destroyed.
    RenderFixture::TearDown();
    g_recording = nullptr;
  }
  Recording recording_;
};

TEST_F(VideoPostTest, CallsComeInTheHostsOrderAndEverySampleAndPixelOnce) {
  AddFacingPlane(0, 200);
  hostrender::RenderImage image;
  ASSERT_EQ(Render(&image), RENDERRESULT::OK);
  // "info" falls between render open and render close: the host asks what the post does only after
  // the render has opened.
  const std::vector<std::string> expected{"framesequence open", "frame open",  "render open",        "info",
                                          "render close",       "frame close", "framesequence close"};
  EXPECT_EQ(recording_.calls, expected);
  EXPECT_EQ(recording_.executeThread, std::this_thread::get_id());
  // One sample and one pixel call for each of the 64 x 48 = 3072 pixels.
  EXPECT_EQ(recording_.samples.load(), 64 * 48);
  EXPECT_EQ(recording_.pixels.load(), 64 * 48);
  // The plane covers the middle of the picture, not its corners.
  EXPECT_GT(recording_.pixelsWithHit.load(), 0);
  EXPECT_LT(recording_.pixelsWithHit.load(), 64 * 48);
  EXPECT_EQ(recording_.resolutions, (std::vector<Int32>{64, 48}));
  // A picture-viewer render works on a copy of the document.
  for (size_t i = 0; i < recording_.documents.size(); ++i) {
    // Each call gets a document other than the test's own, together with the picture-viewer flags.
    EXPECT_NE(recording_.documents[i], doc_);
    EXPECT_EQ(recording_.flags[i], kPictureViewerRenderFlags);
  }
}

TEST_F(VideoPostTest, AnAnimationRendersItsFramesInOneSequenceAtTheirTimes) {
  setup_.flags = kEditorRenderFlags;
  // Renders two frames starting at the document's frame 5, so the render opens at frames 5 and 6.
  setup_.frames = 2;
  std::vector<Int32> changed;
  setup_.beforeFrame = [&](BaseDocument&, Int32 frame) { changed.push_back(frame); };
  const Float fps = doc_->GetFps();
  doc_->SetTime(BaseTime(5, fps));
  hostrender::RenderImage image;
  Int32 framesDone = 0;
  std::string error;
  ASSERT_EQ(hostrender::RenderDocument(doc_, setup_, &image, &error,
                                       [&](Int32, const hostrender::RenderImage&) { ++framesDone; }),
            RENDERRESULT::OK)
      << error;
  const std::vector<std::string> expected{
      "framesequence open", "frame open",         "render open", "info", "render close",
      "frame close",        "frame open",         "render open", "info", "render close",
      "frame close",        "framesequence close"};
  EXPECT_EQ(recording_.calls, expected);
  // Two values per RENDER open, the host's frame and the document's frame: 5, 5 and then 6, 6.
  EXPECT_EQ(recording_.renderedFrames, (std::vector<Int32>{5, 5, 6, 6}));
  // The beforeFrame hook receives the frame's index within the render, 0 and 1, not the document
  // frame.
  EXPECT_EQ(changed, (std::vector<Int32>{0, 1}));
  EXPECT_EQ(framesDone, 2);
  // Two frames of 3072 samples each.
  EXPECT_EQ(recording_.samples.load(), 2 * 64 * 48);
  // The document is back at its own time.
  EXPECT_EQ(doc_->GetTime().GetFrame(fps), 5);
}

TEST_F(VideoPostTest, AnEditorRenderWorksOnTheDocumentItself) {
  setup_.flags = kEditorRenderFlags;
  hostrender::RenderImage image;
  ASSERT_EQ(Render(&image), RENDERRESULT::OK);
  ASSERT_FALSE(recording_.documents.empty());
  for (size_t i = 0; i < recording_.documents.size(); ++i) {
    EXPECT_EQ(recording_.documents[i], doc_);
    EXPECT_EQ(recording_.flags[i], kEditorRenderFlags);
  }
}

TEST_F(VideoPostTest, VolumetricSamplesPaintOverWhatTheRaySaw) {
  AddFacingPlane(0, 2000, Vector(1, 0, 0));
  recording_.paintLeftHalf = true;
  hostrender::RenderImage image;
  ASSERT_EQ(Render(&image), RENDERRESULT::OK);
  // Pixel column 5 is left of 32, so the sample is replaced by opaque blue. Column 60 keeps the
  // red of the plane.
  EXPECT_TRUE(Near(image.Pixel(5, 10), Vector(0, 0, 1)));
  EXPECT_GT(image.Pixel(60, 10).x, 0.5);
  EXPECT_EQ(image.Pixel(60, 10).z, 0.0);
}

TEST_F(VideoPostTest, WithoutAskingForSamplesTheVideoPostGetsNone) {
  // A post that asks for neither per-sample nor per-pixel work gets no such calls.
  recording_.info = VIDEOPOSTINFO::NONE;
  hostrender::RenderImage image;
  ASSERT_EQ(Render(&image), RENDERRESULT::OK);
  EXPECT_EQ(recording_.samples.load(), 0);
  EXPECT_EQ(recording_.pixels.load(), 0);
}

TEST_F(VideoPostTest, AVideoPostSitsOutARenderEngineItDoesNotWorkWith) {
  recording_.refusedEngine = 1016630;
  // The same engine id is set on the render data and on the post's refusal list, so the post must
  // stay out of the render entirely. Switching the engine to 0 below lets it back in.
  doc_->GetActiveRenderData()->GetDataInstance()->SetInt32(RDATA_RENDERENGINE, 1016630);
  hostrender::RenderImage image;
  ASSERT_EQ(Render(&image), RENDERRESULT::OK);
  EXPECT_TRUE(recording_.calls.empty());
  doc_->GetActiveRenderData()->GetDataInstance()->SetInt32(RDATA_RENDERENGINE, 0);
  ASSERT_EQ(Render(&image), RENDERRESULT::OK);
  EXPECT_FALSE(recording_.calls.empty());
}

TEST_F(VideoPostTest, AFailedOpeningEndsTheRenderButClosesWhatWasOpened) {
  recording_.openRender = RENDERRESULT::OUTOFMEMORY;
  hostrender::RenderImage image;
  std::string error;
  EXPECT_EQ(Render(&image, &error), RENDERRESULT::OUTOFMEMORY);
  EXPECT_FALSE(error.empty());
  // A failed RENDER open skips "info" and all sampling, but every level that was opened is still
  // closed, innermost first.
  const std::vector<std::string> expected{"framesequence open", "frame open",  "render open",
                                          "render close",       "frame close", "framesequence close"};
  EXPECT_EQ(recording_.calls, expected);
  EXPECT_EQ(recording_.samples.load(), 0);
}

TEST_F(VideoPostTest, ABreakStopsTheRenderAndTheFrameStillCloses) {
  AddFacingPlane(0, 2000);
  BaseThread thread;
  setup_.thread = &thread;
  recording_.breakAtFirstPixel = true;
  hostrender::RenderImage image;
  EXPECT_EQ(Render(&image), RENDERRESULT::USERBREAK);
  EXPECT_EQ(recording_.calls.back(), "framesequence close");
  // The threads at work finish the pixel they are at; no further pixel is rendered.
  EXPECT_LE(recording_.pixels.load(), static_cast<Int64>(std::thread::hardware_concurrency()) + 1);
  Int64 background = 0;
  for (Int32 y = 0; y < image.height; ++y)
    for (Int32 x = 0; x < image.width; ++x)
      background += Near(image.Pixel(x, y), hostview::kBackground) ? 1 : 0;
  // Every pixel that was never processed must keep the background colour.
  EXPECT_GE(background, 64 * 48 - recording_.pixels.load());
}

TEST_F(VideoPostTest, SkippingTheRestEndsTheRenderWithoutAnError) {
  recording_.skipAtFirstSample = true;
  hostrender::RenderImage image;
  EXPECT_EQ(Render(&image), RENDERRESULT::OK);
  // Skipping needs no user break: the render reports OK, and at most about one sample per thread
  // runs after the skip.
  EXPECT_LE(recording_.samples.load(), static_cast<Int64>(std::thread::hardware_concurrency()) + 1);
  EXPECT_EQ(recording_.calls.back(), "framesequence close");
}

TEST_F(VideoPostTest, ProgressReachesTheStatusBarAndIsClearedAtTheEnd) {
  hostctl::ClearConsole();
  hostrender::RenderImage image;
  ASSERT_EQ(Render(&image), RENDERRESULT::OK);
  std::vector<Int32> percents;
  for (const hostctl::ConsoleEvent& e : hostctl::Events())
    if (e.kind == hostctl::ConsoleEvent::Kind::StatusBar) percents.push_back(e.value);
  ASSERT_FALSE(percents.empty());
  // The status bar percentages never go down and end at 100, and the last console event clears the
  // bar.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_EQ(percents.back(), 100);
  EXPECT_EQ(hostctl::Events().back().kind, hostctl::ConsoleEvent::Kind::StatusClear);
}

}  // namespace
}  // namespace rendertest
