// The virtual laser scanner against bare loops doing the same work, measured interleaved (A B A B ...)
// so that a busy machine slows both alike; each benchmark reports the median ratio of its repeats with
// the smallest and largest.
//   ray grid:  building a grid of about a million rays from the settings, against filling a fresh
//              array with the same rays in a bare loop (goal: at most 2 times);
//   scan:      a scan render of a scene through the video post's volumetric calls, against a bare
//              Embree loop on all cores over the same rays and triangles (goal: at most 1.5 times);
//   preview:   a redraw of a view of a cloud of a million points with a sphere scanner's preview
//              (resolution 1, 10, 20 and 36; with and without jitter; at the default density and at
//              the densest), against a redraw of the same cloud without the scanner (goal at resolution
//              20: at most 2 times); the first pair, whose preview computes its rays, is reported too.
#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "c4d.h"
#include "cube_cloud.h"
#include "host/hostctl.h"
#include "host/hostgeometry.h"
#include "host/hostrender.h"
#include "host/hostview.h"
#include "interleaved.h"
#include "module/registration.h"
#include "object/object_parameters.h"
#include "object/sparvo_object.h"
#include "ratio.h"
#include "scanner/scan_ray_store.h"
#include "store/record_keys.h"
#include "store/sparvo_data_hook.h"
#include "viewport/vertex_attributes.h"

namespace {

constexpr int kRepeats = 7;

// Runs measured and baseline alternately and reports the median ratio of their times.
void Interleave(benchmark::State& state, const std::function<void()>& measured,
                const std::function<void()>& baseline) {
  using Clock = std::chrono::steady_clock;
  const auto seconds = [](const std::function<void()>& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  std::vector<double> ratios, measuredTimes, baselineTimes;
  for (auto _ : state) {
    for (int i = 0; i < kRepeats; ++i) {
      measuredTimes.push_back(seconds(measured));
      baselineTimes.push_back(seconds(baseline));
      ratios.push_back(measuredTimes.back() / baselineTimes.back());
    }
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  state.counters["ratio_median"] = median(ratios);
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["measured_ms"] = median(measuredTimes) * 1e3;
  state.counters["baseline_ms"] = median(baselineTimes) * 1e3;
}

BaseContainer SphereSettings(Float resolution) {
  BaseContainer data;
  WriteParameterDefaults(data);
  data.SetInt32(objparam::kScannerMode, 1061);
  data.SetFloat(objparam::kScanStepsPerDegree, resolution);
  data.SetFloat(objparam::kScanRange, 1000.0);
  data.SetInt32(objparam::kScanMaxHitsPerRay, 4);
  return data;
}

// ---- the ray grid ----

constexpr Int32 kColumns = 1440, kRows = 720;

// The rays of the full sphere at four steps per degree, filled into a fresh array by a bare loop.
ScanRay* FillBare(const Matrix& placement) {
  ScanRay* rays = NewMem<ScanRay>(Int64{kColumns} * kRows);
  ScanRay* next = rays;
  for (Int32 c = 0; c < kColumns; ++c) {
    const Float h = 2.0 * 3.141592653589793 * c / kColumns;
    for (Int32 r = 0; r < kRows; ++r) {
      const Float v = -1.5707963267948966 + 3.141592653589793 * r / kRows;
      const Vector d(std::sin(h) * std::cos(v), std::sin(v), std::cos(h) * std::cos(v));
      *next++ = ScanRay{placement * Vector(), placement.TransformDirection(d.GetNormalized())};
    }
  }
  benchmark::DoNotOptimize(rays);
  return rays;
}

void RayGridAgainstBareFill(benchmark::State& state) {
  const BaseContainer data = SphereSettings(4.0);  // 1440 x 720 = 1 036 800 rays
  const Matrix placement = MatrixMove(Vector(1, 2, 3));
  ScanRayStore store;
  const auto build = [&] {
    BuildScanRayGrid(store, &data, placement);
    benchmark::DoNotOptimize(store.rays);
    FreeScanRays(store);
  };
  const auto bare = [&] {
    ScanRay* rays = FillBare(placement);
    DeleteMem(rays);
  };
  Interleave(state, build, bare);
}

// ---- the scan ----

// A document with a plane, cubes and a sphere around a point-cloud object that scans them.
struct ScanScene {
  ScanScene() {
    RegisterSparvoDataHook();
    RegisterSparvoObject();
    RegisterQuellmark();
    doc = BaseDocument::Alloc();
    InsertBaseDocument(doc);
    SetActiveDocument(doc);
    const auto add = [&](hostgeometry::Primitive kind, const Vector& centre, Float size) {
      PolygonObject* op = hostgeometry::MakePrimitive(kind, centre, size);
      geometry.push_back(op);
      doc->InsertObject(op, nullptr, nullptr);
    };
    add(hostgeometry::Primitive::Plane, Vector(0, -50, 0), 2000.0);
    add(hostgeometry::Primitive::Sphere, Vector(0, 0, 0), 1600.0);
    for (int i = 0; i < 8; ++i)
      add(hostgeometry::Primitive::Cube, Vector(200 * std::cos(i), 20.0 * i - 40, 200 * std::sin(i)), 60.0);
    hostrender::AddRegisteredVideoPosts(doc->GetActiveRenderData());
  }
  ~ScanScene() {
    hostctl::CloseAllDocuments();
    FreeVertexAttributes();
  }

  // A fresh scanner object (its layers do not pile up), its button pressed, the render run.
  void Scan(const BaseContainer& settings) {
    if (scanner) {
      scanner->Remove();
      BaseObject::Free(scanner);
    }
    SparvoDataHook* hook = GetSparvoDataHook(doc);
    const Int32 key = FindFreeDataKey(*hook);
    AddCloudRecord(*hook, key);
    scanner = BaseObject::Alloc(1039909);
    SetDataKey(*scanner->GetNodeData<SparvoObject>(), scanner, key);
    doc->InsertObject(scanner, nullptr, nullptr);
    settings.CopyTo(scanner->GetDataInstance(), COPYFLAGS::NONE, nullptr);
    hostctl::PressButton(scanner, 1040);
    hostrender::RenderSetup setup;
    setup.width = setup.height = 64;
    setup.flags = kEditorRenderFlags;
    hostrender::RenderImage image;
    std::string error;
    hostrender::RenderDocument(doc, setup, &image, &error);
  }

  BaseDocument* doc = nullptr;
  BaseObject* scanner = nullptr;
  std::vector<const PolygonObject*> geometry;
};

// The same triangles in an Embree scene of its own, and the same rays traced through every surface
// within the range on all cores, each ray's hits written out as points.
class BareScan {
 public:
  explicit BareScan(const std::vector<const PolygonObject*>& geometry) : device_(rtcNewDevice(nullptr)) {
    scene_ = rtcNewScene(device_);
    for (const PolygonObject* op : geometry) {
      RTCGeometry mesh = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_QUAD);
      const Int32 points = op->GetPointCount(), polygons = op->GetPolygonCount();
      auto* vertices =
          static_cast<float*>(rtcSetNewGeometryBuffer(mesh, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                      3 * sizeof(float), static_cast<size_t>(points)));
      const Matrix mg = op->GetMg();
      for (Int32 i = 0; i < points; ++i) {
        const Vector p = mg * op->GetPointR()[i];
        vertices[3 * i] = static_cast<float>(p.x);
        vertices[3 * i + 1] = static_cast<float>(p.y);
        vertices[3 * i + 2] = static_cast<float>(p.z);
      }
      auto* quads = static_cast<unsigned*>(rtcSetNewGeometryBuffer(mesh, RTC_BUFFER_TYPE_INDEX, 0,
                                                                   RTC_FORMAT_UINT4, 4 * sizeof(unsigned),
                                                                   static_cast<size_t>(polygons)));
      for (Int32 i = 0; i < polygons; ++i) {
        const CPolygon& q = op->GetPolygonR()[i];
        const unsigned corners[4] = {static_cast<unsigned>(q.a), static_cast<unsigned>(q.b),
                                     static_cast<unsigned>(q.c), static_cast<unsigned>(q.d)};
        std::copy(corners, corners + 4, quads + 4 * i);
      }
      rtcCommitGeometry(mesh);
      rtcAttachGeometry(scene_, mesh);
      rtcReleaseGeometry(mesh);
    }
    rtcCommitScene(scene_);
  }
  ~BareScan() {
    rtcReleaseScene(scene_);
    rtcReleaseDevice(device_);
  }

  // Traces the rays (up to four surfaces each within range) and writes their hits into fresh memory.
  Int64 Trace(const ScanRay* rays, Int64 rayCount) const {
    std::vector<Int32> counts(static_cast<size_t>(rayCount));
    std::vector<Vector> points(static_cast<size_t>(rayCount) * 4);
    tbb::parallel_for(tbb::blocked_range<Int64>(0, rayCount, 1024), [&](const tbb::blocked_range<Int64>& r) {
      RTCIntersectContext context;
      rtcInitIntersectContext(&context);
      for (Int64 i = r.begin(); i < r.end(); ++i) {
        const ScanRay& ray = rays[i];
        Float travelled = 0.0;
        Int32 hits = 0;
        unsigned lastGeometry = RTC_INVALID_GEOMETRY_ID, lastPrimitive = RTC_INVALID_GEOMETRY_ID;
        Vector origin = ray.origin;
        while (hits < 4) {
          RTCRayHit query{};
          query.ray.org_x = static_cast<float>(origin.x);
          query.ray.org_y = static_cast<float>(origin.y);
          query.ray.org_z = static_cast<float>(origin.z);
          query.ray.dir_x = static_cast<float>(ray.direction.x);
          query.ray.dir_y = static_cast<float>(ray.direction.y);
          query.ray.dir_z = static_cast<float>(ray.direction.z);
          query.ray.tnear = lastGeometry == RTC_INVALID_GEOMETRY_ID ? 0.0f : 1e-4f;
          query.ray.tfar = static_cast<float>(1000.0 - travelled);
          query.ray.mask = 0xFFFFFFFF;
          query.hit.geomID = RTC_INVALID_GEOMETRY_ID;
          query.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
          rtcIntersect1(scene_, &context, &query);
          if (query.hit.geomID == RTC_INVALID_GEOMETRY_ID) break;
          if (query.hit.geomID == lastGeometry && query.hit.primID == lastPrimitive) break;
          lastGeometry = query.hit.geomID;
          lastPrimitive = query.hit.primID;
          travelled += query.ray.tfar;
          origin = ray.origin + ray.direction * travelled;
          points[static_cast<size_t>(i) * 4 + static_cast<size_t>(hits++)] = origin;
        }
        counts[static_cast<size_t>(i)] = hits;
      }
    });
    Int64 total = 0;
    for (const Int32 c : counts)
      total += c;
    benchmark::DoNotOptimize(points.data());
    return total;
  }

 private:
  RTCDevice device_;
  RTCScene scene_ = nullptr;
};

void ScanAgainstBareEmbree(benchmark::State& state) {
  ScanScene scene;
  const BaseContainer settings = SphereSettings(4.0);
  Int64 bareHits = 0;
  const auto scan = [&] { scene.Scan(settings); };
  // The same work bare: the rays, the scene of triangles, the traces, the points.
  const auto bare = [&] {
    ScanRay* rays = FillBare(Matrix());
    const BareScan bareScene(scene.geometry);
    bareHits = bareScene.Trace(rays, Int64{kColumns} * kRows);
    DeleteMem(rays);
  };
  Interleave(state, scan, bare);
  state.counters["rays"] = static_cast<double>(Int64{kColumns} * kRows);
  state.counters["bare_hits"] = static_cast<double>(bareHits);
}

// ---- the preview ----

constexpr Int32 kPreviewCloudPoints = 1'000'000;

// Two documents with the same cloud in the same view; the first one's cloud carries the scanner.
class PreviewScene {
 public:
  PreviewScene() {
    RegisterSparvoDataHook();
    RegisterSparvoObject();
    for (Side& side : sides_) {
      side.document = BaseDocument::Alloc();
      InsertBaseDocument(side.document);
      SetActiveDocument(side.document);
      side.cloud = AddCubeCloud(side.document, kPreviewCloudPoints);
      side.view = side.document->GetActiveBaseDraw();
      hostview::SetViewSize(side.view, 800, 600);
      hostview::LookAt(side.view, Vector(0, 150, -400), Vector(0, 0, 0));
      hostview::SetClipRange(side.view, 10, 2000);
      hostview::DrawView(side.view, side.document);  // the vertex buffers are built once
    }
  }
  ~PreviewScene() {
    hostctl::CloseAllDocuments();
    FreeVertexAttributes();
    hostctl::ClearRegistry();
  }
  PreviewScene(const PreviewScene&) = delete;
  PreviewScene& operator=(const PreviewScene&) = delete;

  void SetScanner(Float resolution, Float jitter, Int32 density) {
    BaseContainer& data = *sides_[0].cloud->GetDataInstance();
    data.SetInt32(objparam::kScannerMode, 1061);
    data.SetFloat(objparam::kScanStepsPerDegree, resolution);
    data.SetFloat(objparam::kScanJitter, jitter);
    data.SetInt32(objparam::kScanPreviewDensity, density);
  }
  void DrawWithPreview() { hostview::DrawView(sides_[0].view, sides_[0].document); }
  void DrawWithout() { hostview::DrawView(sides_[1].view, sides_[1].document); }

 private:
  struct Side {
    BaseDocument* document = nullptr;
    BaseObject* cloud = nullptr;
    BaseDraw* view = nullptr;
  };
  Side sides_[2];
};

PreviewScene& ThePreviewScene() {
  static std::unique_ptr<PreviewScene> scene;
  if (!scene) {
    scene = std::make_unique<PreviewScene>();
    benchratio::AtEnd([] { scene.reset(); });
  }
  return *scene;
}

// Arguments: resolution, jitter in tenths, density (parameter 1037).
void PreviewDrawAgainstPlainDraw(benchmark::State& state) {
  PreviewScene& scene = ThePreviewScene();
  scene.SetScanner(static_cast<Float>(state.range(0)), 0.1 * static_cast<Float>(state.range(1)),
                   static_cast<Int32>(state.range(2)));
  benchratio::Interleaved result;
  for (auto _ : state)
    result =
        benchratio::RunInterleaved([&] { scene.DrawWithPreview(); }, [&] { scene.DrawWithout(); }, kRepeats);
  state.counters["ratio_median"] = result.median;
  state.counters["ratio_min"] = result.min;
  state.counters["ratio_max"] = result.max;
  state.counters["ratio_first"] = result.first;
  state.counters["measured_ms"] = 1e3 * result.measuredSeconds;
  state.counters["baseline_ms"] = 1e3 * result.baselineSeconds;
}

void PreviewCases(benchmark::internal::Benchmark* bench) {
  for (const int density : {1, 0})
    for (const int jitter : {0, 5})
      for (const int resolution : {1, 10, 20, 36})
        bench->Args({resolution, jitter, density});
}

}  // namespace

BENCHMARK(RayGridAgainstBareFill)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(ScanAgainstBareEmbree)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(PreviewDrawAgainstPlainDraw)
    ->Apply(PreviewCases)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
