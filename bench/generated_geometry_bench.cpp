// Generated geometry and snapping on 10 million points, each pair interleaved (measured, baseline,
// measured, baseline ...) at least five times, reporting the median ratio with its minimum and
// maximum:
// - output mode 1 (a point object with vertex colours, colours converted on every core) against a
//   bare copy of the same positions and colours into new arrays on one thread;
// - a snap query on a view of the cloud against one depth read (a pick) of the same view at the same
//   pixel.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "c4d.h"
#include "cube_cloud.h"
#include "host/hostctl.h"
#include "host/hostsnap.h"
#include "host/hostview.h"
#include "interleaved.h"
#include "module/registration.h"
#include "object/object_parameters.h"
#include "object/sparvo_object.h"
#include "outputs/output_generators.h"
#include "snap/snapper.h"
#include "store/cloud_record.h"
#include "store/record_keys.h"
#include "store/sparvo_data_hook.h"
#include "viewport/vertex_attributes.h"

namespace {

constexpr Int32 kPoints = 10'000'000;
constexpr int kRepetitions = 7;

class Scene {
 public:
  Scene() {
    RegisterSparvoDataHook();
    RegisterSparvoObject();
    RegisterSparvoSnap();
    document_ = BaseDocument::Alloc();
    InsertBaseDocument(document_);
    SetActiveDocument(document_);
    object_ = AddCubeCloud(document_, kPoints, CubeColours::kRandom);
    view_ = document_->GetActiveBaseDraw();
    hostview::SetViewSize(view_, 640, 480);
    hostview::LookAt(view_, Vector(0, 150, -400), Vector(0, 0, 0));
    hostview::SetClipRange(view_, 10, 2000);
    hostview::DrawView(view_, document_);  // the vertex buffers are built once, as in a user's view
  }
  ~Scene() {
    hostctl::CloseAllDocuments();
    FreeVertexAttributes();
    hostctl::ClearRegistry();
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  CloudRecord& Record() { return *GetCloudRecord(*object_->GetNodeData<SparvoObject>(), object_); }
  BaseObject* Node() { return object_; }
  BaseDraw* View() { return view_; }
  BaseDocument* Document() { return document_; }

 private:
  BaseDocument* document_ = nullptr;
  BaseObject* object_ = nullptr;
  BaseDraw* view_ = nullptr;
};

// Runs measured and baseline alternately and reports the ratios' median, minimum and maximum.
void Interleave(benchmark::State& state, const char* measuredName, const char* baselineName,
                const std::function<void()>& measured, const std::function<void()>& baseline) {
  benchratio::Interleaved result;
  for (auto _ : state)
    result = benchratio::RunInterleaved(measured, baseline, kRepetitions);
  benchratio::PrintInterleaved(measuredName, baselineName, result);
  state.counters["ratio_median"] = result.median;
  state.counters["ratio_min"] = result.min;
  state.counters["ratio_max"] = result.max;
  state.counters["measured_ms"] = 1e3 * result.measuredSeconds;
  state.counters["baseline_ms"] = 1e3 * result.baselineSeconds;
}

void Mode1PointObjectVsBareCopy(benchmark::State& state) {
  Scene scene;
  const CacheLayer& layer = scene.Record().sets[0].layers[0];
  HierarchyHelp hh(scene.Document());
  BoundingBox box;
  const OutputArguments args{scene.Record(), *scene.Node(), &hh, kPoints, 1.0,
                             200.0,          Matrix(),      box, Matrix()};
  Interleave(
      state, "mode 1 point object of 10 M points", "bare copy",
      [&] {
        BaseObject* made = MakeVertexColorPointObject(args);
        benchmark::DoNotOptimize(made);
        BaseObject::Free(made);
      },
      [&] {
        std::vector<Vector> positions(layer.positions, layer.positions + layer.count);
        std::vector<Vector32> colours(layer.colours, layer.colours + layer.count);
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(colours.data());
      });
}

void SnapQueryVsDepthRead(benchmark::State& state) {
  Scene scene;
  hostsnap::SnapSession session;
  const Vector query = hostsnap::QueryPointAt(scene.View(), 320, 240);
  Interleave(
      state, "snap query", "one depth read",
      [&] {
        const hostsnap::SnapOutcome outcome = session.Snap(scene.Document(), scene.View(), query);
        benchmark::DoNotOptimize(outcome);
      },
      [&] {
        C4DObjectList* list = C4DObjectList::Alloc();
        Matrix4d pick;
        benchmark::DoNotOptimize(ViewportSelect::PickObject(scene.View(), scene.Document(), 320, 240, 3,
                                                            VIEWPORT_PICK_FLAGS::ALLOW_OGL |
                                                                VIEWPORT_PICK_FLAGS::DONT_STOP_THREADS |
                                                                VIEWPORT_PICK_FLAGS::OGL_ONLY_VISIBLE,
                                                            nullptr, list, &pick));
        C4DObjectList::Free(list);
      });
}

}  // namespace

BENCHMARK(Mode1PointObjectVsBareCopy)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SnapQueryVsDepthRead)->Unit(benchmark::kMillisecond)->Iterations(1);
