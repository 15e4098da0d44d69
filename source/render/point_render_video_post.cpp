/*
 * Makes a frame's splats when the host opens a render and composites them in its volumetric
 * samples. Execute drives it: opening a render runs BuildRenderSplats, which reuses or collects
 * the voxel hook's splats, copies the camera and builds frame_'s pixel lists. Closing a render
 * forgets frame_ and resets the splats unless an object keeps them. CalcVolumetric reads frame_
 * once per sample.
 */
#include "render/point_render_video_post.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "module/registration.h"
#include "render/render_objects.h"
#include "render/splat_composite.h"
#include "render/voxel_hook.h"

namespace {

// What the status bar says while a frame's splats are made and while the host's samples composite
// them (the host's percentage of the pixels then stands beside it).
constexpr const char* kPreparingText = "Sparvo Renderer : preparing the points";
constexpr const char* kSortingText = "Sparvo Renderer : placing the splats on the pixels";
constexpr const char* kCompositingText = "Sparvo Renderer : compositing the splats";

// The host's lighting of the spheres of shaded splats.
class VolumeIllumination : public SplatIllumination {
 public:
  // Holds a reference only: CalcVolumetric makes one per sample around the host's VolumeData,
  // which outlives it.
  explicit VolumeIllumination(const VolumeData& volume) : volume_(volume) {}

  void Illuminate(const Vector& point, const Vector& normal, const Vector& rayDirection, Int32 rayBits,
                  Vector& diffuse, Vector& specular) const override {
    IlluminanceSurfacePointData data;
    data.p = point;
    data.phong_n = normal;
    data.bumpn = normal;
    data.orign = normal;
    data.ray_vector = rayDirection;
    data.raybits = static_cast<RAYBIT>(rayBits);
    data.calc_shadow = true;
    // When the host cannot light the point, the sphere takes full white diffuse and no specular.
    if (!volume_.IlluminanceSurfacePoint(&data, &diffuse, &specular)) {
      diffuse = Vector(1.0);
      specular = Vector();
    }
  }

 private:
  const VolumeData& volume_;
};

// How much larger the image is than the work area of the screen that shows it; 1 when the host knows
// no screen or its work area has no width or no height (a host without a display).
Float64 ScreenFootprintScale(const RayParameter& ray) {
  Int32 left = 0, top = 0, right = 0, bottom = 0;
  if (!GetScreenDimensions(0, 0, false, &left, &top, &right, &bottom)) return 1.0;
  if (bottom <= top || right <= left) return 1.0;
  // The larger of the two ratios: a 3840 by 2160 image on a work area 1920 wide and 1040 high
  // gives max(2160 / 1040, 3840 / 1920), about 2.08.
  return std::max(Float64(ray.yres) / (Float64(bottom) - top), Float64(ray.xres) / (Float64(right) - left));
}

// Why a render whose pixel lists cannot fit is refused, and what the user can do about it.
String ListsTooLargeText(Float64 bytes) {
  std::array<char, 256> text{};
  std::snprintf(text.data(), text.size(),
                "Sparvo Renderer: the splats' pixel lists would take about %.1f GB, more than this "
                "machine's %.1f GB; lower the point size or the render's resolution",
                bytes / 1e9, MachineMemoryBytes() / 1e9);
  return String(text.data());
}

}  // namespace

Vector VolumeScreenMap::CameraToScreen(const Vector& cameraPoint) const {
  return volume_ ? volume_->CameraToScreen(cameraPoint) : cameraPoint;
}

NodeData* PointRenderVideoPost::Alloc() {
  return NewObjClear<PointRenderVideoPost>();
}

VIDEOPOSTINFO PointRenderVideoPost::GetRenderInfo(BaseVideoPost*) {
  return renderInfo_;
}

RENDERRESULT PointRenderVideoPost::Execute(BaseVideoPost*, VideoPostStruct* vps) {
  if (!vps) return RENDERRESULT::OK;
  // End of the frame sequence: keep_ is cleared first, so FreeRenderSplats resets the hook's
  // splats even when objects asked to keep them; hook_ is then dropped.
  if (vps->call == VIDEOPOSTCALL::FRAMESEQUENCE && !vps->open) {
    keep_ = false;
    FreeRenderSplats();
    hook_ = nullptr;
  } else if (vps->call == VIDEOPOSTCALL::RENDER && vps->open) {
    return BuildRenderSplats(*vps);
  } else if (vps->call == VIDEOPOSTCALL::RENDER) {
    // A render closing: the splats stay for the next frame only when keep_ is set.
    FreeRenderSplats();
  }
  return RENDERRESULT::OK;
}

RENDERRESULT PointRenderVideoPost::BuildRenderSplats(const VideoPostStruct& vps) {
  // Nothing of the last frame may reach this frame's samples, whatever ends the preparation.
  frame_.Forget();
  renderInfo_ = VIDEOPOSTINFO::NONE;
  // renderInfo_ is set to NONE before any early return, so a frame that ends here reports no
  // volumetric calculation through GetRenderInfo.
  if (!vps.doc) return RENDERRESULT::OK;
  external_ = (vps.renderflags & RENDERFLAGS::EXTERNAL) != RENDERFLAGS::NONE;
  hook_ = FindVoxelHook(*vps.doc);
  if (!hook_) return RENDERRESULT::OK;
  const RayParameter* const ray = vps.vd ? vps.vd->GetRayParameter() : nullptr;
  const RayCamera* const camera = vps.vd ? vps.vd->GetRayCamera() : nullptr;
  // Splats kept from an earlier frame are reused as they are; only an empty hook collects them
  // afresh.
  if (hook_->splats.IsEmpty()) {
    // Built afresh: the descriptors of earlier frames describe no splat any more.
    descriptors_.Flush();
    showsProgress_ = false;
    // The render thread is polled for breaks only when the host supplied ray parameters.
    CollectRenderObjects(*vps.doc, *hook_, descriptors_, ray ? vps.thread : nullptr, kPreparingText,
                         &showsProgress_);
    if (hook_->splats.IsEmpty()) return RENDERRESULT::OK;
  }
  keep_ = hook_->keepCount > 0;
  // Missing ray parameters or camera fail the render, though the collected splats stay in the
  // hook.
  if (!ray || !camera) return RENDERRESULT::OUTOFMEMORY;
  renderInfo_ = VIDEOPOSTINFO::CALCVOLUMETRIC;
  TakeCamera(*vps.vd, *camera, *ray);
  if (!frame_.grid.Reset(ray->xres, ray->yres)) return RENDERRESULT::OUTOFMEMORY;
  frame_.splats = hook_->splats.GetFirst();
  frame_.splatCount = hook_->splats.GetCount();
  frame_.descriptors = descriptors_.GetFirst();
  frame_.descriptorCount = descriptors_.GetCount();
  if (showsProgress_) StatusSetText(kSortingText);
  const Int32 lists = BuildPixelLists(frame_);
  // Only lists too large for the machine explain themselves in the status bar; any other result
  // but kListsBuilt fails the render quietly.
  if (lists == kListsTooLarge) vps.vd->StatusSetText(ListsTooLargeText(frame_.listBytes));
  if (lists != kListsBuilt) return RENDERRESULT::OUTOFMEMORY;
  if (showsProgress_) StatusSetText(kCompositingText);
  return RENDERRESULT::OK;
}

void PointRenderVideoPost::TakeCamera(const VolumeData& volume, const RayCamera& camera,
                                      const RayParameter& ray) {
  frame_.footprintScale = external_ ? ScreenFootprintScale(ray) : 1.0;
  screenMap_.SetVolume(&volume);
  RenderCamera& copy = frame_.camera;
  copy.toCamera = ~camera.m;
  copy.offset = camera.off;
  copy.scale = camera.scale;
  copy.projection = camera.type;
  copy.nearClip = camera.front_clipping;
  copy.farClip = camera.back_clipping;
  copy.nearClipOn = camera.use_front_clipping;
  copy.farClipOn = camera.use_back_clipping;
  copy.screenMap = &screenMap_;
  // The world length of one pixel step in screen x at a screen depth, measured at depths 0 and
  // 1000.
  const auto widthAt = [&](Float64 depth) {
    const Vector a = camera.m * volume.ScreenToCamera(Vector(0, 0, depth));
    const Vector b = camera.m * volume.ScreenToCamera(Vector(1, 0, depth));
    return (b - a).GetLength();
  };
  frame_.pixelWidthAt0 = widthAt(0.0);
  frame_.pixelWidthAt1000 = widthAt(1000.0);
}

void PointRenderVideoPost::FreeRenderSplats() {
  frame_.Forget();
  if (!keep_ && hook_) hook_->splats.Reset();
}

void PointRenderVideoPost::CalcVolumetric(BaseVideoPost*, VolumeData* vd) {
  if (!vd) return;
  // Full transparency first, so every return before a composited colour leaves the ray as the
  // volume found it.
  vd->trans = Vector(1.0);
  if (!frame_.ready || !vd->ray) return;
  SplatSample sample;
  sample.origin = vd->ray->p;
  sample.direction = vd->ray->v;
  sample.distance = vd->dist;
  // When lhit is set the host's point is taken; otherwise the sample ends where the ray's distance
  // runs out along its direction.
  sample.point = vd->lhit ? Vector(vd->p) : sample.origin + sample.direction * sample.distance;
  sample.rayBits = static_cast<Int32>(vd->raybits);
  const VolumeIllumination illumination(*vd);
  const SplatSampleResult result = CompositeSample(frame_, sample, &illumination);
  if (!result.setsColour) return;
  vd->col = result.colour;
  vd->trans = Vector(result.transparency);
}

Bool RegisterPointRenderVideoPost() {
  constexpr Int32 kInfo = 2;
  constexpr Int32 kDiskLevel = 999999;
  constexpr Int32 kPriority = 0;
  return RegisterVideoPostPlugin(kPointRenderVideoPostId, "Sparvo Renderer", kInfo,
                                 PointRenderVideoPost::Alloc, "", kDiskLevel, kPriority);
}
