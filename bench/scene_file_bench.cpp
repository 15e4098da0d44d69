// Saving and loading a scene whose hook holds a large array (as the point store does) against plain
// buffered file I/O of the same bytes, and the peak memory either needs beyond the data itself.
//
// Both readers read into one destination that is allocated and touched before the timing, so that the
// figures compare the I/O and not the kernel handing out fresh pages (which costs both the same).
//
// The array is 64 MB by default; SPARVO_BENCH_SCENE_MB sets another size (1024 for a gigabyte), and
// SPARVO_BENCH_DIR the folder of the file (default: the system's temporary folder).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "c4d.h"
#include "file_io_measure.h"
#include "ratio.h"

namespace {

constexpr Int32 kArrayHook = 1999101;
// Elements per stored array: the data goes to the file as a run of arrays, as layers do.
constexpr Int64 kChunkElements = Int64(1) << 22;

Int64 DataBytes() {
  const char* megabytes = std::getenv("SPARVO_BENCH_SCENE_MB");
  const Int64 mb = megabytes ? std::max<Int64>(1, std::atoll(megabytes)) : 64;
  return mb << 20;
}

std::filesystem::path ScenePath(const char* name) {
  return fileiomeasure::BenchFile(name);
}

// The data a saved document's hook writes.
std::vector<Float>& Source() {
  static std::vector<Float> values = [] {
    std::vector<Float> v(static_cast<size_t>(DataBytes()) / sizeof(Float));
    for (size_t i = 0; i < v.size(); ++i)
      v[i] = static_cast<Float>(i) * 0.25;
    return v;
  }();
  return values;
}

// Where loaded data goes: as large as the source, resident before anything is measured.
std::vector<Float>& Destination() {
  static std::vector<Float> values(Source().size(), -1.0);
  return values;
}

// Destination holds the source's data (checked at the ends of every array).
Bool DestinationHoldsTheSource() {
  const std::vector<Float>& source = Source();
  const std::vector<Float>& destination = Destination();
  for (size_t at = 0; at < source.size(); at += kChunkElements) {
    const size_t last = std::min<size_t>(at + kChunkElements, source.size()) - 1;
    if (destination[at] != source[at] || destination[last] != source[last]) return false;
  }
  return true;
}

void ClearDestination() {
  std::vector<Float>& destination = Destination();
  for (size_t at = 0; at < destination.size(); at += kChunkElements) {
    const size_t last = std::min<size_t>(at + kChunkElements, destination.size()) - 1;
    destination[at] = destination[last] = -1.0;
  }
}

void ReportPeak(benchmark::State& state, Int64 peakAboveData) {
  state.counters["peak_above_data_MB"] = static_cast<double>(peakAboveData) / (1 << 20);
  state.counters["data_MB"] = static_cast<double>(DataBytes()) / (1 << 20);
  state.SetBytesProcessed(state.iterations() * DataBytes());
}

// ---- the scene ----

class ArrayHook : public SceneHookData {
 public:
  static NodeData* Alloc() { return NewObjClear<ArrayHook>(); }

  Bool Write(GeListNode*, HyperFile* hf) override {
    const std::vector<Float>& source = Source();
    const auto total = static_cast<Int64>(source.size());
    if (!hf->WriteInt64(total)) return false;
    for (Int64 at = 0; at < total; at += kChunkElements) {
      const auto count = static_cast<Int32>(std::min(kChunkElements, total - at));
      if (!hf->WriteArray(source.data() + at, HYPERFILEARRAY::REAL, 8, count)) return false;
    }
    return true;
  }

  Bool Read(GeListNode*, HyperFile* hf, Int32) override {
    std::vector<Float>& values = Destination();
    Int64 total = 0;
    if (!hf->ReadInt64(&total) || total != static_cast<Int64>(values.size())) return false;
    for (Int64 at = 0; at < total; at += kChunkElements) {
      const auto count = static_cast<Int32>(std::min(kChunkElements, total - at));
      if (!hf->ReadArray(values.data() + at, HYPERFILEARRAY::REAL, 8, count)) return false;
    }
    return true;
  }
};

struct DocumentFree {
  void operator()(BaseDocument* doc) const { BaseDocument::Free(doc); }
};
using DocumentPtr = std::unique_ptr<BaseDocument, DocumentFree>;

DocumentPtr NewScene() {
  static const Bool registered = RegisterSceneHookPlugin(kArrayHook, "Arrays", 0, ArrayHook::Alloc, 0, 1);
  return DocumentPtr(registered ? BaseDocument::Alloc() : nullptr);
}

Filename SceneFile() {
  return Filename(String(ScenePath("scene.scn").string()));
}

// ---- scene files ----

void SceneSave(benchmark::State& state) {
  const DocumentPtr doc = NewScene();
  ReportPeak(state, fileiomeasure::MeasureWrites(state, ScenePath("scene.scn"), [&] {
               return doc && SaveDocument(doc.get(), SceneFile());
             }));
}

// Times read, which fills the destination, and reports the peak memory it needed beyond it.
template <typename Read>
void MeasureReads(benchmark::State& state, const Read& read) {
  Destination();
  ReportPeak(state, fileiomeasure::MeasureReads(state, ClearDestination, read, DestinationHoldsTheSource));
}

void SceneLoad(benchmark::State& state) {
  {
    const DocumentPtr doc = NewScene();
    if (!doc || !SaveDocument(doc.get(), SceneFile())) state.SkipWithError("the scene could not be saved");
  }
  MeasureReads(
      state, [] { return DocumentPtr(LoadDocument(SceneFile(), SCENEFILTER::OBJECTS, nullptr)) != nullptr; });
  std::filesystem::remove(ScenePath("scene.scn"));
}

// ---- plain buffered file I/O of the same bytes ----

std::string PlainPath() {
  return ScenePath("plain.bin").string();
}

Bool WritePlainFile() {
  const std::vector<Float>& source = Source();
  FILE* file = std::fopen(PlainPath().c_str(), "wb");
  if (!file) return false;
  Bool written = true;
  for (size_t at = 0; at < source.size(); at += kChunkElements) {
    const size_t count = std::min<size_t>(kChunkElements, source.size() - at);
    written = std::fwrite(source.data() + at, sizeof(Float), count, file) == count && written;
  }
  return std::fclose(file) == 0 && written;
}

Bool ReadPlainFile() {
  FILE* file = std::fopen(PlainPath().c_str(), "rb");
  if (!file) return false;
  std::vector<Float>& values = Destination();
  Bool read = true;
  for (size_t at = 0; at < values.size(); at += kChunkElements) {
    const size_t count = std::min<size_t>(kChunkElements, values.size() - at);
    read = std::fread(values.data() + at, sizeof(Float), count, file) == count && read;
  }
  std::fclose(file);
  return read;
}

void PlainWrite(benchmark::State& state) {
  ReportPeak(state, fileiomeasure::MeasureWrites(state, PlainPath(), WritePlainFile));
}

void PlainRead(benchmark::State& state) {
  if (!WritePlainFile()) state.SkipWithError("cannot write the file");
  MeasureReads(state, ReadPlainFile);
  std::filesystem::remove(PlainPath());
}

}  // namespace

BENCHMARK(SceneSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SceneLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCH_RATIO(SceneSave, PlainWrite);
BENCH_RATIO(SceneLoad, PlainRead);
