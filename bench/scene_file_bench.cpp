// Saving and loading a scene whose hook holds a large array (as the point store does) against plain
// buffered file I/O of the same bytes, and the peak memory either needs beyond the data itself.
//
// Both readers read into one destination that is allocated and touched before the timing, so that the
// figures compare the I/O and not the kernel handing out fresh pages (which costs both the same).
//
// The array is 64 MB by default; SPARVO_BENCH_SCENE_MB sets another size (1024 for a gigabyte), and
// SPARVO_BENCH_DIR the folder of the file (default: the system's temporary folder).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "c4d.h"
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
  const char* dir = std::getenv("SPARVO_BENCH_DIR");
  const std::filesystem::path folder =
      dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
  return folder / ("sparvo-bench-" + std::to_string(::getpid()) + "-" + name);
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

// ---- memory of the process (kB figures of /proc/self/status) ----

Int64 StatusBytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::atoll(line.c_str() + key.size() + 1) * 1024;
  }
  return 0;
}

// Starts the peak of resident memory over from what is resident now; answers that.
Int64 ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return StatusBytes("VmRSS");
}

Int64 PeakSince(Int64 base) {
  return StatusBytes("VmHWM") - base;
}

void ReportPeak(benchmark::State& state, Int64 peakAboveData) {
  state.counters["peak_above_data_MB"] = static_cast<double>(peakAboveData) / (1 << 20);
  state.counters["data_MB"] = static_cast<double>(DataBytes()) / (1 << 20);
  state.SetBytesProcessed(state.iterations() * DataBytes());
}

// A virtual machine may back memory that is touched the first time only slowly: one untimed run of
// every case first, so that each is measured on memory the process has used before.
template <typename Run>
void WarmUp(const Run& run) {
  Destination();
  if (!run()) std::fprintf(stderr, "warm-up run failed\n");
}

// Every timed write makes a new file on a disk with nothing left to write back, so that no run pays for
// the write-back of another.
void StartFresh(benchmark::State& state, const std::filesystem::path& file) {
  state.PauseTiming();
  std::filesystem::remove(file);
  ::sync();
  state.ResumeTiming();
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

// Times write, which makes path anew, and reports the peak memory it needed (the data is resident).
template <typename Write>
void MeasureWrites(benchmark::State& state, const std::filesystem::path& path, const Write& write) {
  WarmUp(write);
  const Int64 base = ResetPeak();
  for (auto _ : state) {
    StartFresh(state, path);
    if (!write()) state.SkipWithError("the data could not be written");
  }
  ReportPeak(state, PeakSince(base));
  std::filesystem::remove(path);
}

// Times read, which fills the destination, and reports the peak memory it needed beyond it.
template <typename Read>
void MeasureReads(benchmark::State& state, const Read& read) {
  WarmUp(read);
  Int64 peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ClearDestination();
    const Int64 base = ResetPeak();
    state.ResumeTiming();
    const Bool done = read();
    state.PauseTiming();
    if (!done || !DestinationHoldsTheSource()) state.SkipWithError("the data could not be read");
    peak = std::max(peak, PeakSince(base));
    state.ResumeTiming();
  }
  ReportPeak(state, peak);
}

void SceneSave(benchmark::State& state) {
  const DocumentPtr doc = NewScene();
  MeasureWrites(state, ScenePath("scene.scn"), [&] { return doc && SaveDocument(doc.get(), SceneFile()); });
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
  MeasureWrites(state, PlainPath(), WritePlainFile);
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
