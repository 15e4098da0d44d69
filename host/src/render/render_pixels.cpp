/*
 * Renders an image by casting one camera ray through the centre of each pixel, lighting the
 * nearest hit with the scene's lights, and then letting video posts add volume and change each
 * pixel. RenderPixels hands rows to worker threads with ParallelFor. Each row asks one shared
 * const PixelSampler for its samples and tells one shared Progress when it is finished. The
 * sampler only reads the HostRenderContext (camera, scene, stop flags) and the video post list.
 * Progress is the only state that several threads write, and it does so under its mutex.
 */
#include "render/render_pixels.h"

#include <mutex>

#include "c4d_gui.h"
#include "host/hostview.h"
#include "maxon/parallelfor.h"
#include "render/camera_projection.h"

namespace hostrender {

namespace {

// Component-wise product, used to filter a colour by light or by transmission.
Vector Multiply(const Vector& a, const Vector& b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}

// The sample of a camera ray: what it hit, lit, with the volume in front of it.
class PixelSampler {
 public:
  PixelSampler(HostRenderContext& context, const std::vector<ActiveVideoPost>& videoPosts)
      : context_(context), videoPosts_(videoPosts) {}

  // The ray goes through the pixel's centre, hence the +0.5. hitData starts as a miss at
  // kRayMissDistance and is filled with the hit's point, normal, distance and object only when
  // something is hit. A miss keeps the background colour.
  Vector Sample(Int32 x, Int32 y) const {
    const Ray ray = CameraRay(context_.camera, x + 0.5, y + 0.5);
    VolumeData hitData;
    HostRenderAccess::SetContext(hitData, &context_);
    hitData.ray = &ray;
    hitData.dist = kRayMissDistance;
    Vector colour = hostview::kBackground;
    SurfaceIntersection si;
    // An empty RayHitID skips no polygon, and kMaxFloat sets no distance limit.
    const Bool hit = context_.scene->Trace(ray, kMaxFloat, RayHitID(), &si);
    if (hit) {
      Vector diffuse;
      // Shadows are on and no specular term is asked for. The colour is the unlit surface colour
      // times the diffuse light.
      context_.scene->Illuminate(si.p, si.n, ray.v, si.hitid, true, &diffuse, nullptr);
      colour = Multiply(context_.scene->SurfaceColour(si), diffuse);
      hitData.lhit = si.hitid;
      hitData.p = si.p;
      hitData.n = si.n;
      hitData.dist = si.dist;
      hitData.op = context_.scene->Object(si.hitid.GetObjectIndex());
    }
    // Each volumetric post composites over the colour so far, in list order: col + trans × colour.
    // For example, col 0.2, trans 0.5 and colour 0.4 give 0.4.
    for (const ActiveVideoPost& vp : videoPosts_) {
      if (!HasFlag(vp.info, VIDEOPOSTINFO::CALCVOLUMETRIC)) continue;
      // Each post gets a fresh copy of hitData, so what one post writes does not reach the next.
      VolumeData volume = hitData;
      volume.col = Vector();
      volume.trans = Vector(1.0);
      vp.data->CalcVolumetric(vp.node, &volume);
      colour = volume.col + Multiply(volume.trans, colour);
    }
    PixelPost pixel;
    pixel.line = y;
    // Pixel posts see surface data only for a hit. Each post in turn may replace pixel.col.
    pixel.vd = hit ? &hitData : nullptr;
    pixel.col = colour;
    for (const ActiveVideoPost& vp : videoPosts_)
      if (HasFlag(vp.info, VIDEOPOSTINFO::EXECUTEPIXEL)) vp.data->ExecutePixel(vp.node, &pixel, x, 0, 0);
    return pixel.col;
  }

 private:
  HostRenderContext& context_;
  const std::vector<ActiveVideoPost>& videoPosts_;
};

// Reports each whole percent of finished rows once and in order, from whichever thread reaches it.
class Progress {
 public:
  explicit Progress(Int32 rows) : rows_(rows) {}
  // finished_ and shown_ are updated under the lock, so each percent is shown once and never goes
  // down. With 3 rows, the first row shows 33 and the second 66. A row that stays below the shown
  // value reports nothing.
  void RowDone() {
    const std::scoped_lock lock(mutex_);
    ++finished_;
    // The product is taken in Int64, so finished × 100 cannot overflow Int32.
    const auto percent = static_cast<Int32>(static_cast<Int64>(finished_) * 100 / rows_);
    if (percent <= shown_) return;
    shown_ = percent;
    StatusSetBar(percent);
  }

 private:
  const Int32 rows_;
  std::mutex mutex_;
  Int32 finished_ = 0;
  Int32 shown_ = 0;
};

}  // namespace

void RenderPixels(HostRenderContext& context, const std::vector<ActiveVideoPost>& videoPosts,
                  RenderImage& image) {
  const PixelSampler sampler(context, videoPosts);
  Progress progress(image.height);
  // The skip flag is read relaxed because only its eventual setting matters. The thread is polled
  // only when one was given.
  const auto stopped = [&context] {
    return context.skipRequested.load(std::memory_order_relaxed) ||
           (context.thread && context.thread->TestBreak());
  };
  maxon::ParallelFor::Dynamic(
      0, image.height,
      [&](Int row) {
        const auto y = static_cast<Int32>(row);
        // The image is row-major, so row y starts y × width pixels into the buffer.
        Vector32* line = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
        for (Int32 x = 0; x < image.width; ++x) {
          // The stop is checked before every pixel, so a break ends a row midway. That row keeps
          // its partly written pixels and is not counted in the progress.
          if (stopped()) return;
          line[x] = Vector32(sampler.Sample(x, y));
        }
        progress.RowDone();
      },
      maxon::PARALLELFOR_USEMAXIMUMTHREADS, 1);
}

}  // namespace hostrender
