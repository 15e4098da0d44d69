// Exporting 5 million points as LAZ should cost little more than a bare LASzip write loop over the
// same points: the whole export of an object (requests, display effects, colour conversion, writing)
// and the writer alone, each against the loop.
#include <benchmark/benchmark.h>
#include <laszip/laszip_api.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "c4d.h"
#include "export/export_point_cloud.h"
#include "export/las_file_writer.h"
#include "file_io_measure.h"
#include "host/hostctl.h"
#include "las_bench_header.h"
#include "module/registration.h"
#include "object/object_parameters.h"
#include "object/sparvo_object.h"
#include "ratio.h"
#include "store/cache_set.h"
#include "store/layer_build_record.h"
#include "store/record_keys.h"
#include "store/sparvo_data_hook.h"

namespace {

// Also passed on as Int32 to AllocLayerBuildArrays and as laszip_U32 to the header; 5,000,000 fits
// both.
constexpr Int kPoints = 5000000;

struct Points {
  std::vector<Vector> positions;
  std::vector<Vector32> colours;
  std::vector<Float32> sizes;
  // Start at the opposite extremes, so the first point sets both bounds on every axis.
  Vector min{1e300, 1e300, 1e300}, max{-1e300, -1e300, -1e300};
};

// A scan-like cloud in UTM-sized coordinates (host axes: y up) with 16-bit colours.
const Points& Cloud() {
  // Built once, on the first call, and shared by all three benchmarks; each calls it before its
  // timed loop, so building the cloud is never timed.
  static const Points points = [] {
    Points p;
    p.positions.reserve(kPoints);
    Random random;
    random.Init(42);
    for (Int i = 0; i < kPoints; ++i) {
      // The points lie on a 5000-column grid at 0.05 spacing with up to 0.02 of jitter: point 5001
      // sits at column 1 of row 1, near x 7,700,000.05 and z 1,200,000.05.
      const Float x = 7700000.0 + static_cast<Float>(i % 5000) * 0.05 + random.Get01() * 0.02;
      const Float z = 1200000.0 + static_cast<Float>(i / 5000) * 0.05 + random.Get01() * 0.02;
      // Height on the host's y axis: 120 plus a 3-unit wave along x, plus up to 0.1 of noise.
      const Float y = 120.0 + 3.0 * std::sin(x * 0.01) + random.Get01() * 0.1;
      p.positions.emplace_back(x, y, z);
      // 16-bit channels, as scans deliver them.
      p.colours.emplace_back(static_cast<Float32>(std::floor(random.Get01() * 65535.0) / 65535.0), 0.5f,
                             static_cast<Float32>(static_cast<Float>(i % 256) / 255.0));
      p.sizes.push_back(1.0f);
      for (int a = 0; a < 3; ++a) {
        p.min[a] = std::min(p.min[a], p.positions.back()[a]);
        p.max[a] = std::max(p.max[a], p.positions.back()[a]);
      }
    }
    return p;
  }();
  return points;
}

std::string TargetPath(const char* name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

// A document whose point-cloud object holds the cloud in one layer (linear colours), shown whole.
BaseObject* ObjectWithCloud() {
  // Built once; if registration or an allocation fails, it stays nullptr and every later call
  // answers that same nullptr without trying again.
  static BaseObject* const op = [] {
    const Points& p = Cloud();
    if (!RegisterSparvoDataHook() || !RegisterSparvoObject()) return static_cast<BaseObject*>(nullptr);
    BaseDocument* const doc = BaseDocument::Alloc();
    InsertBaseDocument(doc);
    SetActiveDocument(doc);
    CloudRecord* const record = AddCloudRecord(*GetSparvoDataHook(doc), 1);
    CacheSet* const set = record ? record->sets.Append() : nullptr;
    LayerBuildRecord build;
    InitLayerBuildRecord(build);
    if (!set || !AllocLayerBuildArrays(build, static_cast<Int32>(kPoints)))
      return static_cast<BaseObject*>(nullptr);
    for (Int i = 0; i < kPoints; ++i) {
      build.positions[i] = p.positions[i];
      // Converted from sRGB to linear before it goes into the layer.
      build.colours[i] =
          Vector32(TransformColor(Vector(p.colours[i]), COLORSPACETRANSFORMATION::SRGB_TO_LINEAR));
      build.pointWords[i] = 0x0400;
      build.box.Grow(p.positions[i]);
    }
    AppendCacheLayer(*set, Matrix(), build);
    BaseObject* const object = BaseObject::Alloc(kSparvoObjectId);
    SetDataKey(*object->GetNodeData<SparvoObject>(), object, 1);
    doc->InsertObject(object, nullptr, nullptr);
    BaseContainer& data = *object->GetDataInstance();
    data.SetFloat(objparam::kHeightClipLow, -1.0);
    data.SetFloat(objparam::kHeightClipHigh, 2.0);
    data.SetFloat(objparam::kClipRadiusFactor, 1e9);
    data.SetInt32(objparam::kExportFormat, 2);
    return object;
  }();
  return op;
}

void LazExportOfObject(benchmark::State& state) {
  BaseObject* const op = ObjectWithCloud();
  if (!op) {
    state.SkipWithError("no object");
    return;
  }
  const std::string target = TargetPath("sparvo-bench-object.laz");
  Int64 peak = 0;
  for (auto _ : state) {
    // Everything up to ResumeTiming is untimed, so each iteration times ExportPointCloud alone.
    state.PauseTiming();
    hostctl::ClearConsole();
    // Queued before the export, so the export's file dialog answers with this path and the file
    // lands at target.
    hostctl::QueueFileDialogAnswer(target);
    hostctl::ReleaseKeptMemory();
    // PeakSince(base) then gives the peak of this export alone; peak keeps the larger of the two
    // iterations.
    const Int64 base = fileiomeasure::ResetPeak();
    state.ResumeTiming();
    ExportPointCloud(op, op->GetDocument());
    peak = std::max(peak, fileiomeasure::PeakSince(base));
  }
  // What the export needs beside the cloud it writes: a second copy of the points would show here.
  state.counters["peak_bytes_per_point"] = static_cast<double>(peak) / static_cast<double>(kPoints);
  // Removed once, after both iterations have written over the same file.
  std::remove(target.c_str());
}

void LazExport(benchmark::State& state) {
  const Points& p = Cloud();
  const std::string target = TargetPath("sparvo-bench-export.laz");
  for (auto _ : state) {
    const Bool written = SaveLasFile(target.c_str(), 2, p.positions.data(), p.colours.data(), p.sizes.data(),
                                     kPoints, p.min, p.max, 2024, 61);
    // A failed write marks the benchmark as failed rather than timing a partial file.
    if (!written) state.SkipWithError("SaveLasFile failed");
  }
  std::remove(target.c_str());
}

void BareLaszipWriteLoop(benchmark::State& state) {
  const Points& p = Cloud();
  const std::string target = TargetPath("sparvo-bench-bare.laz");
  for (auto _ : state) {
    laszip_POINTER writer = nullptr;
    laszip_create(&writer);
    laszip_header_struct* header = nullptr;
    laszip_get_header_pointer(writer, &header);
    // Point format 2 with 26-byte records; the offsets match the bases of the cloud's x and z.
    SetBenchLasHeader(*header, 2, 26, kPoints, 7700000.0, 1200000.0);
    laszip_set_chunk_size(writer, 50000);
    laszip_point_struct* point = nullptr;
    laszip_get_point_pointer(writer, &point);
    // The last argument asks laszip for compressed (LAZ) output.
    laszip_open_writer(writer, target.c_str(), 1);
    for (Int i = 0; i < kPoints; ++i) {
      const Vector& v = p.positions[i];
      // LAS Y comes from host z and LAS Z from host y, since the host has y up. Subtracting the
      // offset and multiplying by 100 matches the 0.01 scale: x 7,700,012.34 becomes 1234.
      point->X = static_cast<laszip_I32>(std::lround((v.x - 7700000.0) * 100.0));
      point->Y = static_cast<laszip_I32>(std::lround((v.z - 1200000.0) * 100.0));
      point->Z = static_cast<laszip_I32>(std::lround(v.y * 100.0));
      // Each channel in 0..1 becomes 0..65535; the cast truncates rather than rounds.
      point->rgb[0] = static_cast<laszip_U16>(p.colours[i].x * 65535.0f);
      point->rgb[1] = static_cast<laszip_U16>(p.colours[i].y * 65535.0f);
      point->rgb[2] = static_cast<laszip_U16>(p.colours[i].z * 65535.0f);
      // Writes the current contents of the one point struct, which is then refilled for the next
      // point.
      laszip_write_point(writer);
    }
    laszip_close_writer(writer);
    // The writer is created and destroyed inside every iteration, so its setup and its final flush
    // are timed too.
    laszip_destroy(writer);
  }
  std::remove(target.c_str());
}

}  // namespace

// Two iterations each, timed by the wall clock.
BENCHMARK(LazExportOfObject)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(LazExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BareLaszipWriteLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
// Registers the pairs whose interleaved ratios ratio_main prints; each side must be registered
// above under the same name.
BENCH_RATIO(LazExportOfObject, BareLaszipWriteLoop);
BENCH_RATIO(LazExport, BareLaszipWriteLoop);
