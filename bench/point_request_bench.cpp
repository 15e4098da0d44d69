// A position request writes straight into the asker's array in one pass over the layers: with geo
// placement and a clip frame it should cost little more than transforming the points into an array.
#include <benchmark/benchmark.h>

#include <vector>

#include "c4d.h"
#include "object/object_parameters.h"
#include "points/point_request.h"
#include "ratio.h"
#include "store/cache_set.h"
#include "store/cloud_record.h"
#include "store/layer_build_record.h"

namespace {

constexpr Int32 kLayers = 4;
constexpr Int32 kPointsPerLayer = 1 << 18;
constexpr Int32 kPoints = kLayers * kPointsPerLayer;

// A record of four geo-coded layers of points on a grid.
struct Cloud {
  Cloud() {
    CacheSet* set = record.sets.Append();
    for (Int32 l = 0; l < kLayers; ++l) {
      LayerBuildRecord build;
      InitLayerBuildRecord(build);
      AllocLayerBuildArrays(build, kPointsPerLayer);
      for (Int32 i = 0; i < kPointsPerLayer; ++i) {
        build.positions[i] = Vector(i % 512, l, i / 512);
        build.colours[i] = Vector32(0.5f);
        build.pointWords[i] = 0x0400;
      }
      build.settings.maxX = 511.0;
      build.settings.maxY = 511.0;
      build.settings.maxZ = 3.0;
      build.settings.geoCode = 1;
      AppendCacheLayer(*set, Matrix(), build);
    }
  }
  ~Cloud() { FreeCloudRecord(record); }
  CloudRecord record;
};

BaseObject* NewObjectWithClipFrame() {
  BaseObject* op = BaseObject::Alloc(Onull);
  BaseContainer& data = *op->GetDataInstance();
  WriteParameterDefaults(data);
  data.SetVector(objparam::kClipFrameAxis1, Vector(0, 2, 0));
  data.SetVector(objparam::kClipFrameAxis2, Vector(1, 0, 5));
  data.SetBool(objparam::kClipOutputs, true);
  return op;
}

void PositionRequest(benchmark::State& state) {
  Cloud cloud;
  BaseObject* op = NewObjectWithClipFrame();
  std::vector<Vector> out(kPoints);
  for (auto _ : state) {
    BoundingBox box;
    benchmark::DoNotOptimize(FillPointRequest(cloud.record, *op, out.data(), 0, kPoints, box, 200.0,
                                              PointRequestMode::kPositions, 1));
    benchmark::DoNotOptimize(out.data());
  }
  BaseObject::Free(op);
}

// The same points placed and transformed, without the request's walk.
void TransformBaseline(benchmark::State& state) {
  Cloud cloud;
  const Matrix frame = MatrixMove(Vector(1, 2, 3));
  std::vector<Vector> out(kPoints);
  for (auto _ : state) {
    Int32 written = 0;
    BoundingBox box;
    for (CacheLayer& layer : cloud.record.sets[0].layers) {
      ComputeLayerExtents(layer.settings, 200.0);
      for (Int32 i = 0; i < layer.count; ++i) {
        out[written] = frame * PlaceGeoPosition(layer.settings, layer.positions[i]);
        box.Grow(out[written++]);
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(box);
  }
}

}  // namespace

BENCHMARK(PositionRequest)->Unit(benchmark::kMillisecond);
BENCHMARK(TransformBaseline)->Unit(benchmark::kMillisecond);
BENCH_RATIO(PositionRequest, TransformBaseline);
