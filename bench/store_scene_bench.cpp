// Saving and loading a scene whose point store holds 10 million points, against writing and reading
// the same point bytes with plain buffered file I/O in the same run. Each run also reports the peak
// memory it needed above the store itself (peak_above_store_MB), from the process's resident high-
// water mark, so that a second copy of the points shows: before every load the host gives the arrays
// it keeps from the last one back to the system, so that the load cannot hide in memory already
// resident.
//
// Every case runs once untimed first and every timed write makes a new file with nothing left to
// write back (file_io_measure.h): on a shared virtual machine the first touch of memory and the disk's
// write-back would otherwise decide the figures. Both readers allocate the point arrays as a loaded
// layer holds them; the files lie in SPARVO_BENCH_DIR (default: the system's temporary folder).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "c4d.h"
#include "file_io_measure.h"
#include "host/hostctl.h"
#include "module/registration.h"
#include "object/sparvo_object.h"
#include "ratio.h"
#include "store/record_keys.h"
#include "store/sparvo_data_hook.h"
#include "viewport/vertex_attributes.h"

namespace {

constexpr Int32 kPoints = 10'000'000;
constexpr Int32 kKey = 1;
constexpr Float64 kMegabyte = 1024.0 * 1024.0;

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
  static const std::filesystem::path path = fileiomeasure::BenchFile("store.spvscene");
  return path;
}

const std::filesystem::path& PlainPath() {
  static const std::filesystem::path path = fileiomeasure::BenchFile("store.raw");
  return path;
}

void ReportPeak(benchmark::State& state, Int64 peakAboveStore) {
  state.counters["peak_above_store_MB"] = static_cast<Float64>(peakAboveStore) / kMegabyte;
  state.SetBytesProcessed(state.iterations() * StoredScene::PointBytes());
}

// The points of a layer read back are the stored ones (checked at the ends and in the middle).
Bool HoldsTheStoredPoints(const CacheLayer& read) {
  const CacheLayer& stored = Scene().GetLayer();
  if (read.count != stored.count) return false;
  for (const Int32 i : {0, stored.count / 2, stored.count - 1}) {
    if (read.positions[i] != stored.positions[i] || read.colours[i] != stored.colours[i] ||
        read.pointWords[i] != stored.pointWords[i] || read.spareWords[i] != stored.spareWords[i])
      return false;
  }
  return true;
}

// ---- saving ----

void SaveStoreScene(benchmark::State& state) {
  BaseDocument* document = Scene().GetDocument();
  const Filename file(ScenePath().string());
  ReportPeak(state,
             fileiomeasure::MeasureWrites(state, ScenePath(), [&] { return SaveDocument(document, file); }));
}

Bool WritePlainFile() {
  const CacheLayer& layer = Scene().GetLayer();
  const size_t n = static_cast<size_t>(layer.count);
  std::FILE* out = std::fopen(PlainPath().c_str(), "wb");
  if (!out) return false;
  const size_t written = std::fwrite(layer.positions, sizeof(Vector), n, out) +
                         std::fwrite(layer.colours, sizeof(Vector32), n, out) +
                         std::fwrite(layer.pointWords, sizeof(UInt16), n, out) +
                         std::fwrite(layer.spareWords, sizeof(UInt16), n, out);
  return std::fclose(out) == 0 && written == 4 * n;
}

void WritePlainBuffered(benchmark::State& state) {
  ReportPeak(state, fileiomeasure::MeasureWrites(state, PlainPath(), WritePlainFile));
}

// ---- loading ----

struct DocumentFree {
  void operator()(BaseDocument* doc) const { BaseDocument::Free(doc); }
};

void LoadStoreScene(benchmark::State& state) {
  const Filename file(ScenePath().string());
  if (!SaveDocument(Scene().GetDocument(), file)) state.SkipWithError("the scene could not be saved");
  std::unique_ptr<BaseDocument, DocumentFree> loaded;
  const auto load = [&] {
    loaded.reset(LoadDocument(file, SCENEFILTER::OBJECTS, nullptr));
    return loaded != nullptr;
  };
  const auto check = [&] {
    SparvoDataHook* hook = loaded ? GetSparvoDataHook(loaded.get()) : nullptr;
    const CloudRecord* record = hook ? FindCloudRecord(*hook, kKey) : nullptr;
    const Bool holds = record && record->sets.GetCount() == 1 && record->sets[0].layers.GetCount() == 1 &&
                       HoldsTheStoredPoints(record->sets[0].layers[0]);
    loaded.reset();
    return holds;
  };
  const Int64 peak = fileiomeasure::MeasureReads(state, hostctl::ReleaseKeptMemory, load, check);
  ReportPeak(state, peak - StoredScene::PointBytes());
  std::filesystem::remove(ScenePath());
}

// Reads the same bytes into freshly allocated point arrays, as a loaded layer holds them.
void ReadPlainBuffered(benchmark::State& state) {
  if (!WritePlainFile()) state.SkipWithError("the file could not be written");
  const size_t n = static_cast<size_t>(Scene().GetLayer().count);
  CacheLayer layer;
  const auto read = [&] {
    if (!AllocCacheLayerArrays(layer, static_cast<Int32>(n))) return false;
    std::FILE* in = std::fopen(PlainPath().c_str(), "rb");
    if (!in) return false;
    const size_t elements = std::fread(layer.positions, sizeof(Vector), n, in) +
                            std::fread(layer.colours, sizeof(Vector32), n, in) +
                            std::fread(layer.pointWords, sizeof(UInt16), n, in) +
                            std::fread(layer.spareWords, sizeof(UInt16), n, in);
    std::fclose(in);
    layer.count = static_cast<Int32>(n);
    return elements == 4 * n;
  };
  const auto check = [&] {
    const Bool holds = HoldsTheStoredPoints(layer);
    FreeCacheLayerArrays(layer);
    return holds;
  };
  const Int64 peak = fileiomeasure::MeasureReads(state, hostctl::ReleaseKeptMemory, read, check);
  ReportPeak(state, peak - StoredScene::PointBytes());
  std::filesystem::remove(PlainPath());
}

}  // namespace

BENCHMARK(SaveStoreScene)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(WritePlainBuffered)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(LoadStoreScene)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(ReadPlainBuffered)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCH_RATIO(SaveStoreScene, WritePlainBuffered);
BENCH_RATIO(LoadStoreScene, ReadPlainBuffered);
