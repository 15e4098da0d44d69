// A position request writes straight into the asker's array in one pass over the layers, in pieces on
// every thread: with geo placement and a clip frame it should cost little more than transforming the
// points into an array in the same pieces on the same threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "c4d.h"
#include "maxon/parallelfor.h"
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

// The same points placed and transformed, without the request's walk: pieces of 65,536 points on
// every thread, each growing a box of its own.
void TransformBaseline(benchmark::State& state) {
  Cloud cloud;
  const Matrix frame = MatrixMove(Vector(1, 2, 3));
  std::vector<Vector> out(kPoints);
  constexpr Int32 kPiece = 1 << 16;
  constexpr Int32 kPiecesPerLayer = (kPointsPerLayer + kPiece - 1) / kPiece;
  std::vector<BoundingBox> boxes(static_cast<size_t>(kLayers * kPiecesPerLayer));
  for (auto _ : state) {
    for (Int32 l = 0; l < kLayers; ++l) {
      CacheLayer& layer = cloud.record.sets[0].layers[l];
      ComputeLayerExtents(layer.settings, 200.0);
      maxon::ParallelFor::Dynamic(
          0, kPiecesPerLayer,
          [&](Int piece) {
            BoundingBox& box = boxes[static_cast<size_t>(l * kPiecesPerLayer + piece)];
            box.Reset();
            const Int32 first = static_cast<Int32>(piece) * kPiece;
            for (Int32 i = first; i < std::min(first + kPiece, layer.count); ++i) {
              const Int32 at = l * kPointsPerLayer + i;
              out[at] = frame * PlaceGeoPosition(layer.settings, layer.positions[i]);
              box.Grow(out[at]);
            }
          },
          maxon::PARALLELFOR_USEMAXIMUMTHREADS, 1);
    }
    BoundingBox box;
    for (const BoundingBox& piece : boxes)
      box.Grow(piece);
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(box);
  }
}

}  // namespace

BENCHMARK(PositionRequest)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(TransformBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCH_RATIO(PositionRequest, TransformBaseline);
