// What the samples of one render share: resolution, camera, the traced scene and the render's stop
// flags. VolumeData answers its services from it.
#pragma once

#include <atomic>

#include "c4d.h"
#include "render/render_scene.h"

struct HostRenderContext {
  RayParameter parameter;
  RayCamera camera;
  const hostrender::RenderScene* scene = nullptr;
  BaseThread* thread = nullptr;            // polled for a break
  std::atomic<bool> skipRequested{false};  // a video post asked to skip the rest of the render
};

struct HostRenderAccess {
  static void SetContext(VolumeData& vd, HostRenderContext* context) { vd.context_ = context; }
  static HostRenderContext* Context(const VolumeData& vd) { return vd.context_; }
  static void SetSettings(Render& render, const BaseContainer& settings) { render.settings_ = settings; }
};
