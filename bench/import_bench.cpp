// Importing point files through the object's load operation against bare loops that read the same
// files into arrays of the same element sizes, from the same allocator: a LAZ and a LAS file of five
// million points and a text file on one thread, and the LAZ file on all threads (the bare loop then
// decodes runs of chunks on every thread as the import does). Both sides of a pair start from the same
// memory state: the arrays freed by the last run are reused (the host keeps them), or, for a
// process's first open, every run gets fresh pages from the system.
#include <benchmark/benchmark.h>
#include <oneapi/tbb/task_arena.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bare_las.h"
#include "c4d.h"
#include "host/hostctl.h"
#include "import/load_point_files.h"
#include "maxon/parallelfor.h"
#include "module/registration.h"
#include "object/sparvo_object.h"
#include "ratio.h"

namespace {

constexpr int kPoints = 5000000;
constexpr int kTextPoints = 2000000;

void WriteText(const std::filesystem::path& path) {
  std::ofstream out(path);
  std::uint32_t noise = 777;
  char line[128];
  for (int i = 0; i < kTextPoints; ++i) {
    noise = noise * 1664525u + 1013904223u;
    std::snprintf(line, sizeof line, "%.3f %.3f %.3f %u %u %u\n", (i % 2000) * 0.25, (i / 2000) * 0.25,
                  (noise % 100000) * 0.001, noise % 256, (noise >> 8) % 256, (noise >> 16) % 256);
    out << line;
  }
}

struct Files {
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "sparvo-import-bench";
  std::filesystem::path laz = folder / "survey.laz";
  std::filesystem::path greyLaz = folder / "survey-grey.laz";  // intensities without colours
  std::filesystem::path las = folder / "survey.las";
  std::filesystem::path xyz = folder / "cloud.xyz";

  Files() {
    std::filesystem::create_directories(folder);
    if (!std::filesystem::exists(laz)) barelas::WriteSurveyFile(laz.c_str(), true, kPoints);
    if (!std::filesystem::exists(greyLaz)) barelas::WriteSurveyFile(greyLaz.c_str(), true, kPoints, false);
    if (!std::filesystem::exists(las)) barelas::WriteSurveyFile(las.c_str(), false, kPoints);
    if (!std::filesystem::exists(xyz)) WriteText(xyz);
  }
};

const Files& TheFiles() {
  static const Files files;
  return files;
}

// The plug-in's store and object, registered once.
void RegisterPlugin() {
  static const bool registered = RegisterSparvoDataHook() && RegisterSparvoObject();
  (void)registered;
}

enum class Memory { kReused, kFresh };

// Times work on the threads; before every run (untimed) the host lets go of the memory it keeps when
// the run is to get fresh pages. One untimed run first leaves the memory of a run behind for reuse.
template <typename Work>
void TimeRuns(benchmark::State& state, int threads, Memory memory, const Work& work) {
  tbb::task_arena arena(threads);
  if (memory == Memory::kReused) arena.execute(work);
  for (auto _ : state) {
    if (memory == Memory::kFresh) {
      state.PauseTiming();
      hostctl::ReleaseKeptMemory();
      state.ResumeTiming();
    }
    arena.execute(work);
  }
}

// One load of the file into a fresh object of a fresh document; the document is made and closed
// around the load, outside the timing.
void LoadThroughTheObject(benchmark::State& state, const std::filesystem::path& path, int threads,
                          Memory memory, int filePoints = kPoints) {
  RegisterPlugin();
  BaseObject* object = nullptr;
  const auto open = [&] {
    BaseDocument* document = BaseDocument::Alloc();
    InsertBaseDocument(document);
    SetActiveDocument(document);
    object = BaseObject::Alloc(1039909);
    document->InsertObject(object, nullptr, nullptr);
    object->Message(MSG_MENUPREPARE, document);
  };
  const auto close = [&] {
    GeData count;
    object->GetParameter(DescID(1303), count, DESCFLAGS_GET::NONE);
    if (count.GetString() != String("1")) state.SkipWithError("the file did not load");
    hostctl::CloseAllDocuments();
    hostctl::ClearConsole();
  };
  const auto load = [&] { LoadPointFiles(object, false, Filename(String(path.string()))); };
  if (memory == Memory::kReused) {
    open();
    tbb::task_arena(threads).execute(load);
    close();
  }
  tbb::task_arena arena(threads);
  for (auto _ : state) {
    state.PauseTiming();
    if (memory == Memory::kFresh) hostctl::ReleaseKeptMemory();
    open();
    state.ResumeTiming();
    arena.execute(load);
    state.PauseTiming();
    close();
    state.ResumeTiming();
  }
  state.counters["points/s"] =
      benchmark::Counter(static_cast<double>(filePoints), benchmark::Counter::kIsIterationInvariantRate);
}

void* HostAllocate(size_t bytes) {
  return NewMem<char>(static_cast<Int>(bytes));
}
void HostFree(void* block) {
  DeleteMem(block);
}

// The bare decode of the LASzip library's stream reader into arrays of the host allocator: on one
// thread the file in order, on more threads a reader on each thread that takes runs of 50,000 points
// (whole chunks) one after the other, as the import decodes a chunked file.
void BareDecode(benchmark::State& state, const std::filesystem::path& path, int threads, Memory memory) {
  const auto decode = [&] {
    barelas::Reader whole(path.c_str(), true);
    barelas::Arrays arrays;
    if (!whole.IsOpen() || !arrays.Allocate(whole.PointCount(), HostAllocate, HostFree)) {
      state.SkipWithError("the file could not be read");
      return;
    }
    const UInt64 count = whole.PointCount();
    if (threads == 1) {
      if (!whole.DecodeInto(0, count, arrays)) state.SkipWithError("the file could not be decoded");
      return;
    }
    constexpr UInt64 kRun = 50000;
    const UInt64 runs = (count + kRun - 1) / kRun;
    std::atomic<UInt64> next{0};
    std::atomic<bool> failed{false};
    const auto workers = static_cast<Int>(std::min<UInt64>(runs, std::thread::hardware_concurrency()));
    maxon::ParallelFor::Dynamic(0, workers, [&](Int) {
      barelas::Reader reader(path.c_str(), true);
      for (UInt64 run = next++; run < runs && !failed; run = next++) {
        const UInt64 first = run * kRun;
        if (!reader.IsOpen() || !reader.Seek(first) ||
            !reader.DecodeInto(first, std::min(count, first + kRun), arrays))
          failed = true;
      }
    });
    if (failed) state.SkipWithError("the file could not be decoded");
  };
  TimeRuns(state, threads, memory, decode);
}

void LazOpenOneThread(benchmark::State& state) {
  LoadThroughTheObject(state, TheFiles().laz, 1, Memory::kReused);
}
void LazBareDecodeOneThread(benchmark::State& state) {
  BareDecode(state, TheFiles().laz, 1, Memory::kReused);
}
void LazOpenAllThreads(benchmark::State& state) {
  LoadThroughTheObject(state, TheFiles().laz, tbb::task_arena::automatic, Memory::kReused);
}
void LazBareDecodeAllThreads(benchmark::State& state) {
  BareDecode(state, TheFiles().laz, tbb::task_arena::automatic, Memory::kReused);
}
// A process's first open: the arrays come as fresh pages from the system on both sides.
void LazFirstOpenAllThreads(benchmark::State& state) {
  LoadThroughTheObject(state, TheFiles().laz, tbb::task_arena::automatic, Memory::kFresh);
}
void LazBareFirstDecodeAllThreads(benchmark::State& state) {
  BareDecode(state, TheFiles().laz, tbb::task_arena::automatic, Memory::kFresh);
}
// Intensities without colours: the import turns them into greys once the file is read.
void GreyLazOpenAllThreads(benchmark::State& state) {
  LoadThroughTheObject(state, TheFiles().greyLaz, tbb::task_arena::automatic, Memory::kReused);
}
void GreyLazBareDecodeAllThreads(benchmark::State& state) {
  BareDecode(state, TheFiles().greyLaz, tbb::task_arena::automatic, Memory::kReused);
}
void LasOpenOneThread(benchmark::State& state) {
  LoadThroughTheObject(state, TheFiles().las, 1, Memory::kReused);
}
void LasBareDecodeOneThread(benchmark::State& state) {
  BareDecode(state, TheFiles().las, 1, Memory::kReused);
}

void TextOpenOneThread(benchmark::State& state) {
  LoadThroughTheObject(state, TheFiles().xyz, 1, Memory::kReused, kTextPoints);
}

// The bare text loop: read the file in large blocks, split it into lines and convert three decimals
// and three integers per line into the arrays.
void TextBareParseOneThread(benchmark::State& state) {
  std::vector<char> block(1 << 20);
  const auto parse = [&] {
    barelas::Arrays arrays;
    if (!arrays.Allocate(kTextPoints, HostAllocate, HostFree)) return;
    std::FILE* file = std::fopen(TheFiles().xyz.c_str(), "rb");
    if (!file) return;
    std::string carry;
    size_t got = 0;
    UInt64 at = 0;
    while ((got = std::fread(block.data(), 1, block.size(), file)) > 0) {
      carry.append(block.data(), got);
      size_t start = 0;
      for (size_t feed = carry.find('\n'); feed != std::string::npos && at < arrays.count;
           feed = carry.find('\n', start)) {
        const char* p = carry.data() + start;
        const char* end = carry.data() + feed;
        double v[3] = {};
        int c[3] = {};
        for (double& x : v) {
          while (p < end && *p == ' ')
            ++p;
          p = std::from_chars(p, end, x).ptr;
        }
        for (int& x : c) {
          while (p < end && *p == ' ')
            ++p;
          p = std::from_chars(p, end, x).ptr;
        }
        arrays.positions[at] = {v[0], v[2], v[1]};
        arrays.colours[at] = {static_cast<float>(c[0]) / 255.0f, static_cast<float>(c[1]) / 255.0f,
                              static_cast<float>(c[2]) / 255.0f};
        arrays.words[at++] = 0;
        start = feed + 1;
      }
      carry.erase(0, start);
    }
    std::fclose(file);
  };
  TimeRuns(state, 1, Memory::kReused, parse);
}

}  // namespace

BENCHMARK(LazOpenOneThread)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(LazBareDecodeOneThread)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(LazOpenAllThreads)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(LazBareDecodeAllThreads)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(LazFirstOpenAllThreads)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(LazBareFirstDecodeAllThreads)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(GreyLazOpenAllThreads)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(GreyLazBareDecodeAllThreads)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(LasOpenOneThread)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(LasBareDecodeOneThread)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(TextOpenOneThread)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(TextBareParseOneThread)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCH_RATIO(LazOpenOneThread, LazBareDecodeOneThread);
BENCH_RATIO(LazOpenAllThreads, LazBareDecodeAllThreads);
BENCH_RATIO(LazFirstOpenAllThreads, LazBareFirstDecodeAllThreads);
BENCH_RATIO(GreyLazOpenAllThreads, GreyLazBareDecodeAllThreads);
BENCH_RATIO(LasOpenOneThread, LasBareDecodeOneThread);
BENCH_RATIO(TextOpenOneThread, TextBareParseOneThread);
