// Saving and loading a scene whose point store holds 10 million points, against writing and reading
// the same point bytes with plain buffered file I/O in the same run. Each run also reports the peak
// memory it needed above the store itself (peak_above_store_MB), from the process's resident high-
// water mark, so that a second copy of the points shows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "c4d.h"
#include "host/hostctl.h"
#include "module/registration.h"
#include "object/sparvo_object.h"
#include "ratio.h"
#include "store/data_key.h"
#include "store/record_keys.h"
#include "store/sparvo_data_hook.h"
#include "viewport/vertex_attributes.h"

namespace {

constexpr Int32 kPoints = 10'000'000;
constexpr Int32 kKey = 1;
constexpr Float64 kMegabyte = 1024.0 * 1024.0;

// Resident memory of the process from /proc: the current size and the high-water mark since the last
// reset.
Int64 StatusKilobytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
  }
  return 0;
}

Int64 ResidentBytes() {
  return StatusKilobytes("VmRSS") * 1024;
}

Int64 PeakResidentBytes() {
  return StatusKilobytes("VmHWM") * 1024;
}

void ResetPeakResident() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

std::filesystem::path BenchFolder() {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "sparvo-store-bench";
  std::filesystem::create_directories(folder);
  return folder;
}

// One open document with a point-cloud object whose record holds one layer of kPoints points.
class StoredScene {
 public:
  StoredScene() {
    RegisterSparvoDataHook();
    RegisterSparvoObject();
    document_ = BaseDocument::Alloc();
    InsertBaseDocument(document_);
    BaseObject* op = BaseObject::Alloc(kSparvoObjectId);
    SetDataKey(*op->GetNodeData<SparvoObject>(), op, kKey);
    document_->InsertObject(op, nullptr, nullptr);
    CloudRecord* record = AddCloudRecord(*GetSparvoDataHook(document_), kKey);
    CacheSet& set = *record->sets.Append();
    set.layers.Insert(0, 1, true, true);
    layer_ = &set.layers[0];
    AllocCacheLayerArrays(*layer_, kPoints);
    layer_->count = kPoints;
    for (Int32 i = 0; i < kPoints; ++i) {
      const auto f = static_cast<Float64>(i);
      layer_->positions[i] = Vector(f * 0.001, f * 0.002, -f * 0.003);
      layer_->colours[i] = Vector32(0.25f, 0.5f, 0.75f);
      layer_->pointWords[i] = static_cast<UInt16>(0x0400 | (i & 7));
      layer_->spareWords[i] = 0xFFFF;
    }
    layer_->box.Grow(layer_->positions[0]);
    layer_->box.Grow(layer_->positions[kPoints - 1]);
  }
  ~StoredScene() {
    hostctl::CloseAllDocuments();
    FreeVertexAttributes();
    std::error_code ignored;
    std::filesystem::remove_all(BenchFolder(), ignored);
  }
  StoredScene(const StoredScene&) = delete;
  StoredScene& operator=(const StoredScene&) = delete;

  BaseDocument* GetDocument() const { return document_; }
  const CacheLayer& GetLayer() const { return *layer_; }
  static Int64 PointBytes() { return Int64{kPoints} * (24 + 12 + 2 + 2); }

 private:
  BaseDocument* document_ = nullptr;
  CacheLayer* layer_ = nullptr;
};

StoredScene& Scene() {
  static StoredScene scene;
  return scene;
}

const std::filesystem::path& ScenePath() {
  static const std::filesystem::path path = BenchFolder() / "store.spvscene";
  return path;
}

const std::filesystem::path& PlainPath() {
  static const std::filesystem::path path = BenchFolder() / "store.raw";
  return path;
}

void ReportPeak(benchmark::State& state, Int64 residentBefore, Int64 storeBytesAdded) {
  const Int64 above = PeakResidentBytes() - residentBefore - storeBytesAdded;
  state.counters["peak_above_store_MB"] = static_cast<Float64>(above) / kMegabyte;
}

// ---- saving ----

void SaveStoreScene(benchmark::State& state) {
  StoredScene& scene = Scene();
  const Filename file(ScenePath().string());
  for (auto _ : state) {
    ResetPeakResident();
    const Int64 before = ResidentBytes();
    String error;
    if (!SaveDocument(scene.GetDocument(), file, &error)) state.SkipWithError(error.GetStdString().c_str());
    ReportPeak(state, before, 0);
  }
  state.SetBytesProcessed(state.iterations() * StoredScene::PointBytes());
}

void WritePlainBuffered(benchmark::State& state) {
  const CacheLayer& layer = Scene().GetLayer();
  const size_t n = static_cast<size_t>(layer.count);
  for (auto _ : state) {
    ResetPeakResident();
    const Int64 before = ResidentBytes();
    std::FILE* out = std::fopen(PlainPath().c_str(), "wb");
    std::fwrite(layer.positions, sizeof(Vector), n, out);
    std::fwrite(layer.colours, sizeof(Vector32), n, out);
    std::fwrite(layer.pointWords, sizeof(UInt16), n, out);
    std::fwrite(layer.spareWords, sizeof(UInt16), n, out);
    std::fclose(out);
    ReportPeak(state, before, 0);
  }
  state.SetBytesProcessed(state.iterations() * StoredScene::PointBytes());
}

// ---- loading ----

void LoadStoreScene(benchmark::State& state) {
  Scene();
  const Filename file(ScenePath().string());
  for (auto _ : state) {
    ResetPeakResident();
    const Int64 before = ResidentBytes();
    String error;
    BaseDocument* loaded = LoadDocument(file, SCENEFILTER::OBJECTS, &error);
    if (!loaded) state.SkipWithError(error.GetStdString().c_str());
    ReportPeak(state, before, StoredScene::PointBytes());
    BaseDocument::Free(loaded);
  }
  state.SetBytesProcessed(state.iterations() * StoredScene::PointBytes());
}

// Reads the same bytes into freshly allocated point arrays, as a loaded layer holds them.
void ReadPlainBuffered(benchmark::State& state) {
  const size_t n = static_cast<size_t>(Scene().GetLayer().count);
  for (auto _ : state) {
    ResetPeakResident();
    const Int64 before = ResidentBytes();
    CacheLayer layer;
    AllocCacheLayerArrays(layer, static_cast<Int32>(n));
    std::FILE* in = std::fopen(PlainPath().c_str(), "rb");
    const size_t read = std::fread(layer.positions, sizeof(Vector), n, in) +
                        std::fread(layer.colours, sizeof(Vector32), n, in) +
                        std::fread(layer.pointWords, sizeof(UInt16), n, in) +
                        std::fread(layer.spareWords, sizeof(UInt16), n, in);
    std::fclose(in);
    if (read != 4 * n) state.SkipWithError("short read");
    benchmark::DoNotOptimize(layer.positions);
    ReportPeak(state, before, StoredScene::PointBytes());
    FreeCacheLayerArrays(layer);
  }
  state.SetBytesProcessed(state.iterations() * StoredScene::PointBytes());
}

}  // namespace

// The writers run first: the readers read what they wrote.
BENCHMARK(SaveStoreScene)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(WritePlainBuffered)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LoadStoreScene)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReadPlainBuffered)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCH_RATIO(SaveStoreScene, WritePlainBuffered);
BENCH_RATIO(LoadStoreScene, ReadPlainBuffered);
