// One render of a document: the copy it renders, its scene and camera, the video posts' calls in the
// host's order around the pixels, and the image.
#include <array>
#include <cmath>
#include <new>

#include "c4d_gui.h"
#include "host/hostview.h"
#include "render/camera_projection.h"
#include "render/render_pixels.h"
#include "render/shader_session.h"

namespace hostrender {

namespace {

// The levels of a render, opened in this order and closed in reverse.
constexpr std::array kCallOrder{VIDEOPOSTCALL::FRAMESEQUENCE, VIDEOPOSTCALL::FRAME, VIDEOPOSTCALL::RENDER};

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

// The render of a prepared document: levels opened, pixels, levels closed.
RENDERRESULT RunVideoPostsAndPixels(BaseDocument& doc, HostRenderContext& context, const RenderSetup& setup,
                                    RenderImage& image, std::string* error) {
  std::vector<ActiveVideoPost> videoPosts = VideoPostsOf(doc);
  Render render;
  if (const RenderData* rd = doc.GetActiveRenderData()) HostRenderAccess::SetSettings(render, rd->GetData());
  VolumeData frameData;
  HostRenderAccess::SetContext(frameData, &context);
  VideoPostStruct vps;
  vps.renderflags = setup.flags;
  vps.doc = &doc;
  vps.vd = &frameData;
  vps.thread = setup.thread;
  vps.render = &render;
  vps.frame = doc.GetTime().GetFrame(doc.GetFps());

  RENDERRESULT result = RENDERRESULT::OK;
  size_t opened = 0;
  for (; opened < kCallOrder.size() && result == RENDERRESULT::OK; ++opened)
    result = ExecuteLevel(videoPosts, vps, kCallOrder[opened], true);
  if (result == RENDERRESULT::OK) {
    for (ActiveVideoPost& vp : videoPosts)
      vp.info = vp.data->GetRenderInfo(vp.node);
    const ShaderSession shaders(doc, frameData);
    RenderPixels(context, videoPosts, image);
  } else if (error) {
    *error = "a video post could not start the render";
  }
  while (opened > 0) {
    const RENDERRESULT closed = ExecuteLevel(videoPosts, vps, kCallOrder[--opened], false);
    if (result == RENDERRESULT::OK && closed != RENDERRESULT::OK) {
      result = closed;
      if (error) *error = "a video post could not finish the render";
    }
  }
  return result;
}

struct DocumentCopy {
  BaseDocument* doc = nullptr;
  ~DocumentCopy() { BaseDocument::Free(doc); }
};

}  // namespace

RENDERRESULT RenderDocument(BaseDocument* doc, const RenderSetup& setup, RenderImage* image,
                            std::string* error) {
  const auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return RENDERRESULT::OUTOFMEMORY;
  };
  if (!doc || !image) return fail("there is no document to render");
  if (const std::string problem = SetupProblem(setup); !problem.empty()) return fail(problem);
  if (!AllocateImage(setup, image))
    return fail("not enough memory for a " + std::to_string(setup.width) + "x" +
                std::to_string(setup.height) + " image");
  DocumentCopy copy;
  BaseDocument* target = doc;
  if (!HasFlag(setup.flags, RENDERFLAGS::NODOCUMENTCLONE)) {
    copy.doc = static_cast<BaseDocument*>(doc->GetClone(COPYFLAGS::NONE, nullptr));
    if (!copy.doc) return fail("not enough memory for the render's copy of the document");
    target = copy.doc;
  }
  target->ExecutePasses(setup.thread, true, true, true, 0);

  HostRenderContext context;
  context.parameter = {setup.width, setup.height, 0, 0, setup.width - 1, setup.height - 1};
  context.camera = MakeRayCamera(setup.camera, setup.horizontalScale, setup.width, setup.height,
                                 setup.nearClip, setup.farClip);
  context.camera.use_front_clipping = setup.nearClipOn;
  context.camera.use_back_clipping = setup.farClipOn;
  context.camera.link = setup.cameraObject;
  context.thread = setup.thread;
  std::string sceneError;
  const std::unique_ptr<RenderScene> scene = RenderScene::Build(target, context.camera, &sceneError);
  if (!scene) return fail(sceneError);
  context.scene = scene.get();

  StatusSetBar(0);
  RENDERRESULT result = RunVideoPostsAndPixels(*target, context, setup, *image, error);
  StatusClear();
  if (result == RENDERRESULT::OK && setup.thread && setup.thread->TestBreak())
    result = RENDERRESULT::USERBREAK;
  return result;
}

}  // namespace hostrender
