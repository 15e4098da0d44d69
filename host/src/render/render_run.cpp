// One render of a document: the copy it renders, its scene and camera, the video posts' calls in the
// host's order around the pixels, and the image.
#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <span>

#include "c4d_gui.h"
#include "gl/gl_registry.h"
#include "host/hostview.h"
#include "render/camera_projection.h"
#include "render/render_pixels.h"
#include "render/shader_session.h"

namespace hostrender {

namespace {

// The levels of a render, opened in this order and closed in reverse: the sequence once, the frame
// and its render for every frame.
constexpr std::array kSequenceLevels{VIDEOPOSTCALL::FRAMESEQUENCE};
constexpr std::array kFrameLevels{VIDEOPOSTCALL::FRAME, VIDEOPOSTCALL::RENDER};

Bool IsFinite(const Vector& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Why a setup cannot be rendered; empty when it can.
std::string SetupProblem(const RenderSetup& setup) {
  if (setup.width < 1 || setup.height < 1 || setup.width > kLargestImageSide ||
      setup.height > kLargestImageSide)
    return "the image size must be 1 to " + std::to_string(kLargestImageSide) + " pixels on each side";
  const Matrix& m = setup.camera;
  if (!IsFinite(m.off) || !IsFinite(m.v1) || !IsFinite(m.v2) || !IsFinite(m.v3) || m.GetDeterminant() == 0.0)
    return "the camera has no valid placement";
  if (!(setup.horizontalScale > 0.0) || !std::isfinite(setup.horizontalScale))
    return "the camera has no valid lens";
  return {};
}

Bool AllocateImage(const RenderSetup& setup, RenderImage* image) {
  image->width = setup.width;
  image->height = setup.height;
  const Vector32 background(hostview::kBackground);
  try {
    image->pixels.assign(static_cast<size_t>(setup.width) * static_cast<size_t>(setup.height), background);
  } catch (const std::bad_alloc&) {
    image->pixels.clear();
    return false;
  }
  return true;
}

// The video posts of the active render settings that work with its render engine.
std::vector<ActiveVideoPost> VideoPostsOf(const BaseDocument& doc) {
  std::vector<ActiveVideoPost> videoPosts;
  const RenderData* rd = doc.GetActiveRenderData();
  const Int32 engine = rd ? rd->GetDataInstance()->GetInt32(RDATA_RENDERENGINE) : 0;
  for (BaseVideoPost* node = rd ? rd->GetFirstVideoPost() : nullptr; node; node = node->GetNext()) {
    auto* data = dynamic_cast<VideoPostData*>(node->GetNodeData());
    if (data && data->RenderEngineCheck(node, engine)) videoPosts.push_back({node, data});
  }
  return videoPosts;
}

// Runs the video posts' Execute calls of one level; the first result that is not OK.
RENDERRESULT ExecuteLevel(const std::vector<ActiveVideoPost>& videoPosts, VideoPostStruct& vps,
                          VIDEOPOSTCALL call, Bool open) {
  vps.call = call;
  vps.open = open;
  RENDERRESULT result = RENDERRESULT::OK;
  for (const ActiveVideoPost& vp : videoPosts) {
    const RENDERRESULT answer = vp.data->Execute(vp.node, &vps);
    if (result == RENDERRESULT::OK) result = answer;
    // A level that fails to open is not opened for the video posts after the failing one.
    if (open && result != RENDERRESULT::OK) break;
  }
  return result;
}

// Opens the levels in order, does the work when all of them opened, and closes the opened ones in
// reverse; the first result that is not OK.
template <typename Work>
RENDERRESULT WithinLevels(const std::vector<ActiveVideoPost>& videoPosts, VideoPostStruct& vps,
                          std::span<const VIDEOPOSTCALL> levels, std::string* error, const Work& work) {
  RENDERRESULT result = RENDERRESULT::OK;
  size_t opened = 0;
  for (; opened < levels.size() && result == RENDERRESULT::OK; ++opened)
    result = ExecuteLevel(videoPosts, vps, levels[opened], true);
  if (result == RENDERRESULT::OK)
    result = work();
  else if (error)
    *error = "a video post could not start the render";
  while (opened > 0) {
    const RENDERRESULT closed = ExecuteLevel(videoPosts, vps, levels[--opened], false);
    if (result == RENDERRESULT::OK && closed != RENDERRESULT::OK) {
      result = closed;
      if (error) *error = "a video post could not finish the render";
    }
  }
  return result;
}

// A render's frames, one after the other, into the image.
class FrameSequence {
 public:
  FrameSequence(BaseDocument& doc, const RenderSetup& setup, RenderImage& image, std::string* error)
      : doc_(doc),
        setup_(setup),
        image_(image),
        error_(error),
        videoPosts_(VideoPostsOf(doc)),
        startTime_(doc.GetTime()),
        firstFrame_(startTime_.GetFrame(doc.GetFps())) {
    if (const RenderData* rd = doc.GetActiveRenderData())
      HostRenderAccess::SetSettings(render_, rd->GetData());
    HostRenderAccess::SetContext(frameData_, &context_);
    vps_.renderflags = setup.flags;
    vps_.doc = &doc;
    vps_.vd = &frameData_;
    vps_.thread = setup.thread;
    vps_.render = &render_;
    context_.parameter = {setup.width, setup.height, 0, 0, setup.width - 1, setup.height - 1};
    context_.thread = setup.thread;
  }

  // The document is back at its own time afterwards.
  ~FrameSequence() { doc_.SetTime(startTime_); }

  RENDERRESULT Run(const std::function<void(Int32 frame, const RenderImage&)>& frameDone) {
    return WithinLevels(videoPosts_, vps_, kSequenceLevels, error_, [&] {
      for (Int32 frame = 0; frame < std::max(setup_.frames, 1); ++frame) {
        const RENDERRESULT result = RenderFrame(frame);
        if (result != RENDERRESULT::OK) return result;
        if (frameDone) frameDone(frame, image_);
        if (setup_.thread && setup_.thread->TestBreak()) return RENDERRESULT::USERBREAK;
      }
      return RENDERRESULT::OK;
    });
  }

 private:
  // The document at the frame's time, its scene seen through the camera, and its pixels.
  RENDERRESULT RenderFrame(Int32 frame) {
    const Int32 documentFrame = firstFrame_ + frame;
    if (frame > 0) {
      doc_.SetTime(BaseTime(documentFrame, doc_.GetFps()));
      if (!AllocateImage(setup_, &image_)) return Fail("not enough memory for the frame's image");
    }
    doc_.ExecutePasses(setup_.thread, true, true, true, 0);
    if (setup_.beforeFrame) setup_.beforeFrame(doc_, frame);
    context_.camera = MakeRayCamera(setup_.camera, setup_.horizontalScale, setup_.width, setup_.height,
                                    setup_.nearClip, setup_.farClip);
    context_.camera.use_front_clipping = setup_.nearClipOn;
    context_.camera.use_back_clipping = setup_.farClipOn;
    context_.camera.link = setup_.cameraObject;
    std::string sceneError;
    const std::unique_ptr<RenderScene> scene = RenderScene::Build(&doc_, context_.camera, &sceneError);
    if (!scene) return Fail(sceneError);
    context_.scene = scene.get();
    vps_.frame = documentFrame;
    const RENDERRESULT result = WithinLevels(videoPosts_, vps_, kFrameLevels, error_, [&] {
      for (ActiveVideoPost& vp : videoPosts_)
        vp.info = vp.data->GetRenderInfo(vp.node);
      const ShaderSession shaders(doc_, frameData_);
      RenderPixels(context_, videoPosts_, image_);
      return RENDERRESULT::OK;
    });
    context_.scene = nullptr;
    return result;
  }

  RENDERRESULT Fail(const std::string& why) {
    if (error_) *error_ = why;
    return RENDERRESULT::OUTOFMEMORY;
  }

  BaseDocument& doc_;
  const RenderSetup& setup_;
  RenderImage& image_;
  std::string* error_;
  std::vector<ActiveVideoPost> videoPosts_;
  const BaseTime startTime_;
  const Int32 firstFrame_;
  Render render_;
  HostRenderContext context_;
  VolumeData frameData_;
  VideoPostStruct vps_;
};

struct DocumentCopy {
  BaseDocument* doc = nullptr;
  ~DocumentCopy() { BaseDocument::Free(doc); }
};

}  // namespace

RENDERRESULT RenderDocument(BaseDocument* doc, const RenderSetup& setup, RenderImage* image,
                            std::string* error,
                            const std::function<void(Int32 frame, const RenderImage&)>& frameDone) {
  const auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return RENDERRESULT::OUTOFMEMORY;
  };
  if (!doc || !image) return fail("there is no document to render");
  if (const std::string problem = SetupProblem(setup); !problem.empty()) return fail(problem);
  // The views' vertices wait outside the memory the render takes until a view draws them again.
  hostgl::ParkVertexBuffers();
  if (!AllocateImage(setup, image))
    return fail("not enough memory for a " + std::to_string(setup.width) + "x" +
                std::to_string(setup.height) + " image");
  // Copying a large document takes a while too.
  StatusSetText(kRenderStatusText);
  StatusSetBar(0);
  DocumentCopy copy;
  BaseDocument* target = doc;
  if (!HasFlag(setup.flags, RENDERFLAGS::NODOCUMENTCLONE)) {
    copy.doc = static_cast<BaseDocument*>(doc->GetClone(COPYFLAGS::NONE, nullptr));
    if (!copy.doc) {
      StatusClear();
      return fail("not enough memory for the render's copy of the document");
    }
    target = copy.doc;
  }
  FrameSequence sequence(*target, setup, *image, error);
  RENDERRESULT result = sequence.Run(frameDone);
  StatusClear();
  if (result == RENDERRESULT::OK && setup.thread && setup.thread->TestBreak())
    result = RENDERRESULT::USERBREAK;
  return result;
}

}  // namespace hostrender
