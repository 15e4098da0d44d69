// The final render's splat compositor: at the start of every frame it turns the point clouds of the
// render document into splats and lists them per pixel; every ray sample then composites the splats
// of its pixel front to back.
#pragma once

#include "c4d.h"
#include "render/render_camera.h"
#include "render/splat_frame.h"
#include "render/splat_record.h"

inline constexpr Int32 kPointRenderVideoPostId = 1039913;

class VoxelHook;

// The render's own mapping of camera space to the screen.
class VolumeScreenMap : public CameraScreenMap {
 public:
  void SetVolume(const VolumeData* volume) { volume_ = volume; }
  Vector CameraToScreen(const Vector& cameraPoint) const override;

 private:
  const VolumeData* volume_ = nullptr;
};

class PointRenderVideoPost : public VideoPostData {
 public:
  static NodeData* Alloc();

  VIDEOPOSTINFO GetRenderInfo(BaseVideoPost* node) override;
  RENDERRESULT Execute(BaseVideoPost* node, VideoPostStruct* vps) override;
  void CalcVolumetric(BaseVideoPost* node, VolumeData* vd) override;

  // What the current frame works from (for inspection).
  const SplatFrame& GetFrame() const { return frame_; }
  const DescriptorArray& GetDescriptors() const { return descriptors_; }

 private:
  RENDERRESULT BuildRenderSplats(const VideoPostStruct& vps);
  // Copies the render's camera and sets the pixel widths and the footprint scale.
  void TakeCamera(const VolumeData& volume, const RayCamera& camera, const RayParameter& ray);
  void FreeRenderSplats();

  VoxelHook* hook_ = nullptr;  // the render document's hook; not owned
  VIDEOPOSTINFO renderInfo_ = VIDEOPOSTINFO::NONE;
  SplatFrame frame_;
  VolumeScreenMap screenMap_;
  Bool keep_ = false;
  Bool external_ = false;
  Bool showsProgress_ = false;  // the splats were made from many points: their steps are shown
  DescriptorArray descriptors_;
};
