// A whole final render of 10 million points at 1920 x 1080 (splat building, the preparation passes,
// one sample per pixel) against the viewport draw of the same scene, with where the render's time
// goes and its peak memory per splat.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "c4d.h"
#include "cube_cloud.h"
#include "file_io_measure.h"
#include "host/hostctl.h"
#include "host/hostrender.h"
#include "host/hostview.h"
#include "interleaved.h"
#include "module/registration.h"
#include "object/object_parameters.h"
#include "object/sparvo_object.h"
#include "render/render_objects.h"
#include "render/splat_frame.h"
#include "render/voxel_hook.h"
#include "store/cloud_record.h"
#include "store/layer_build_record.h"
#include "store/record_keys.h"
#include "store/sparvo_data_hook.h"
#include "viewport/vertex_attributes.h"

namespace {

constexpr Int32 kPoints = 10'000'000;
constexpr Int32 kWidth = 1920;
constexpr Int32 kHeight = 1080;

// A document with one cloud of 10 million coloured points in a cube, its view and the render's
// plug-ins.
class Scene {
 public:
  Scene() {
    RegisterSparvoDataHook();
    RegisterSparvoObject();
    RegisterVoxelHook();
    RegisterPointRenderVideoPost();
    document_ = BaseDocument::Alloc();
    InsertBaseDocument(document_);
    SetActiveDocument(document_);
    object_ = AddCubeCloud(document_, kPoints);
    object_->GetDataInstance()->SetFloat(objparam::kPointSize, 2.0);
    view_ = document_->GetActiveBaseDraw();
    hostview::SetViewSize(view_, kWidth, kHeight);
    hostview::LookAt(view_, Vector(0, 150, -400), Vector(0, 0, 0));
    hostview::SetClipRange(view_, 10, 2000);
    hostview::DrawView(view_, document_);  // the object learns its ranges
    hostrender::AddRegisteredVideoPosts(document_->GetActiveRenderData());
  }
  ~Scene() {
    hostctl::CloseAllDocuments();
    FreeVertexAttributes();
    hostctl::ClearRegistry();
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  bool Render() {
    hostrender::RenderImage image;
    std::string error;
    const RENDERRESULT result = hostrender::RenderDocument(
        document_, hostrender::SetupFromView(view_, kEditorRenderFlags), &image, &error);
    if (result != RENDERRESULT::OK) std::fprintf(stderr, "render failed: %s\n", error.c_str());
    return result == RENDERRESULT::OK;
  }
  bool Draw() { return hostview::DrawView(view_, document_); }

  // The render's first step alone: the splats of the cloud, built and let go again; answers how many.
  Int BuildSplats() {
    VoxelHook* hook = FindVoxelHook(*document_);
    DescriptorArray descriptors;
    CollectRenderObjects(*document_, *hook, descriptors, nullptr);
    const Int splats = hook->splats.GetCount();
    hook->splats.Reset();
    return splats;
  }

  // The render's first two steps alone: building the splats, and the three passes over them.
  void TimePhases(double* build, double* passes, Int* splats, Int64* entries) {
    VoxelHook* hook = FindVoxelHook(*document_);
    DescriptorArray descriptors;
    *build = benchratio::SecondsOf([&] { CollectRenderObjects(*document_, *hook, descriptors, nullptr); });
    const hostrender::RenderSetup setup = hostrender::SetupFromView(view_, kEditorRenderFlags);
    SplatFrame frame;
    const Float halfSpan = (kWidth - 1) * 0.5;
    frame.camera.toCamera = ~setup.camera;
    frame.camera.offset = Vector(kWidth * 0.5, kHeight * 0.5, 0);
    frame.camera.scale = Vector(setup.horizontalScale * halfSpan, -setup.horizontalScale * halfSpan, 0);
    frame.pixelWidthAt1000 = 1000.0 / (setup.horizontalScale * halfSpan);
    frame.splats = hook->splats.GetFirst();
    frame.splatCount = hook->splats.GetCount();
    frame.descriptors = descriptors.GetFirst();
    frame.descriptorCount = descriptors.GetCount();
    frame.grid.Reset(kWidth, kHeight);
    *passes = benchratio::SecondsOf([&] { BuildPixelLists(frame); });
    *splats = frame.splatCount;
    *entries = frame.indices.GetCount();
    hook->splats.Reset();
  }

 private:
  BaseDocument* document_ = nullptr;
  BaseObject* object_ = nullptr;
  BaseDraw* view_ = nullptr;
};

void WholeRender10M(benchmark::State& state) {
  Scene scene;
  const std::int64_t base = fileiomeasure::ResetPeak();
  const double firstRender = benchratio::SecondsOf([&] { scene.Render(); });
  const std::int64_t peak = fileiomeasure::PeakSince(base);
  benchratio::Interleaved result;
  for (auto _ : state)
    result = benchratio::RunInterleaved([&] { scene.Render(); }, [&] { scene.Draw(); });
  double build = 0.0, passes = 0.0;
  Int splats = 0;
  Int64 entries = 0;
  scene.TimePhases(&build, &passes, &splats, &entries);
  benchratio::PrintInterleaved("render 10 M points at 1920 x 1080", "viewport draw", result);
  std::printf(
      "first render %.3f s; of a render: splat building %.3f s, three passes %.3f s, samples and the "
      "rest %.3f s\n",
      firstRender, build, passes, result.measuredSeconds - build - passes);
  std::printf(
      "%lld splats, %lld list entries; peak memory above the scene %.1f MB = %.1f bytes per splat "
      "(record %zu bytes)\n",
      static_cast<long long>(splats), static_cast<long long>(entries), static_cast<double>(peak) / 1e6,
      splats ? static_cast<double>(peak) / static_cast<double>(splats) : 0.0, sizeof(SplatRecord));
  state.counters["ratio"] = result.median;
}

// The splat building of one cloud of 10 million points on every thread of the job system against the
// same building on one thread, with what the first building pays for fresh pages and the building's peak
// memory per splat.
void SplatBuildingOneLargeCloud(benchmark::State& state) {
  Scene scene;
  hostctl::ReleaseKeptMemory();
  const std::int64_t base = fileiomeasure::ResetPeak();
  Int splats = 0;
  const double first = benchratio::SecondsOf([&] { splats = scene.BuildSplats(); });
  const std::int64_t peak = fileiomeasure::PeakSince(base);
  const auto onOne = [&] {
    hostctl::LimitJobThreads(1);
    scene.BuildSplats();
    hostctl::LimitJobThreads(0);
  };
  benchratio::Interleaved result;
  for (auto _ : state)
    result = benchratio::RunInterleaved([&] { scene.BuildSplats(); }, onOne);
  std::printf(
      "%lld splats; first building on fresh pages %.3f s, peak memory above the scene %.1f bytes a splat\n",
      static_cast<long long>(splats), first,
      splats ? static_cast<double>(peak) / static_cast<double>(splats) : 0.0);
  benchratio::PrintInterleaved("splat building of 10 M points on every thread", "on one thread", result);
  state.counters["ratio"] = result.median;
}

// A document of clouds of equal size in cubes, with the render's plug-ins, whose splats are built as
// a render builds them.
class CloudsDocument {
 public:
  CloudsDocument(Int32 clouds, Int32 pointsEach) {
    document_ = BaseDocument::Alloc();
    InsertBaseDocument(document_);
    for (Int32 i = 0; i < clouds; ++i) {
      BaseObject* cloud = AddCubeCloud(document_, pointsEach);
      cloud->GetDataInstance()->SetFloat(objparam::kPointSize, 2.0);
    }
    SetActiveDocument(document_);
    BaseDraw* const view = document_->GetActiveBaseDraw();
    hostview::SetViewSize(view, 320, 240);
    hostview::DrawView(view, document_);  // the objects learn their ranges
    hook_ = FindVoxelHook(*document_);
  }
  CloudsDocument(const CloudsDocument&) = delete;
  CloudsDocument& operator=(const CloudsDocument&) = delete;

  // Builds every cloud's splats, then lets them go; answers the number of splats. Notes the build's time
  // and the page faults the process took meanwhile.
  Int Build() {
    DescriptorArray descriptors;
    const long faultsBefore = PageFaults();
    seconds_.push_back(
        benchratio::SecondsOf([&] { CollectRenderObjects(*document_, *hook_, descriptors, nullptr); }));
    faults_.push_back(PageFaults() - faultsBefore);
    const Int splats = hook_->splats.GetCount();
    hook_->splats.Reset();
    return splats;
  }

  // The first build's seconds and page faults, and the median page faults of the later ones.
  void PrintBuilds(const char* what) const {
    if (seconds_.empty()) return;
    std::vector<double> later(faults_.begin() + 1, faults_.end());
    std::printf("%s: first build %.4f s with %ld page faults, later builds %.0f page faults (median)\n", what,
                seconds_.front(), faults_.front(), later.empty() ? 0.0 : benchratio::MedianOf(later));
  }

 private:
  static long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
  }

  BaseDocument* document_ = nullptr;
  VoxelHook* hook_ = nullptr;
  std::vector<double> seconds_;
  std::vector<long> faults_;
};

// Splat building of 4,000 point objects of 250 points against one object of a million points, each on
// fresh pages (as a user's first render) and on the pages the previous build gave back.
void SplatBuildingManyObjects(benchmark::State& state) {
  RegisterSparvoDataHook();
  RegisterSparvoObject();
  RegisterVoxelHook();
  RegisterPointRenderVideoPost();
  Int many = 0, one = 0;
  benchratio::Interleaved result, fresh;
  {
    CloudsDocument manyObjects(4000, 250);
    CloudsDocument oneObject(1, 1'000'000);
    const auto buildMany = [&] { many = manyObjects.Build(); };
    const auto buildOne = [&] { one = oneObject.Build(); };
    for (auto _ : state) {
      // A user's first render: every build takes its splat array on pages fresh from the system.
      fresh = benchratio::RunInterleaved(buildMany, buildOne, 5, hostctl::ReleaseKeptMemory);
      result = benchratio::RunInterleaved(buildMany, buildOne);
    }
    manyObjects.PrintBuilds("4000 objects");
    oneObject.PrintBuilds("one object");
  }
  hostctl::CloseAllDocuments();
  FreeVertexAttributes();
  hostctl::ClearRegistry();
  std::printf("%lld splats of 4000 objects, %lld splats of one object\n", static_cast<long long>(many),
              static_cast<long long>(one));
  benchratio::PrintInterleaved("splat building of 4000 objects of 250 points on fresh pages",
                               "of one object of 1 M points on fresh pages", fresh);
  benchratio::PrintInterleaved("splat building of 4000 objects of 250 points", "of one object of 1 M points",
                               result);
  std::printf("goal: at most 1.2\n");
  state.counters["fresh ratio"] = fresh.median;
  state.counters["ratio"] = result.median;
}

}  // namespace

BENCHMARK(WholeRender10M)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SplatBuildingOneLargeCloud)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SplatBuildingManyObjects)->Unit(benchmark::kMillisecond)->Iterations(1);
