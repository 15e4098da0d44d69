// The pixels of a render: one camera ray per pixel, traced, shaded, and handed to the video posts'
// per-sample and per-pixel calls, rows spread over the host's worker threads.
#pragma once

#include <vector>

#include "host/hostrender.h"
#include "render/render_context.h"

namespace hostrender {

// A video post of the render with what it asked for.
struct ActiveVideoPost {
  BaseVideoPost* node = nullptr;
  VideoPostData* data = nullptr;
  VIDEOPOSTINFO info = VIDEOPOSTINFO::NONE;
};

// Renders every row until the render's thread breaks or a video post skips the rest; reports the
// progress on the status bar. Rows not rendered keep what the image held.
void RenderPixels(HostRenderContext& context, const std::vector<ActiveVideoPost>& videoPosts,
                  RenderImage& image);

}  // namespace hostrender
