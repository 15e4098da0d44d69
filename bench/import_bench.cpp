// Importing point files through the object's load operation against bare read loops over the same
// files: a LAZ and a LAS file of five million points and a text file, read on one thread, and the LAZ
// file decoded chunk by chunk on all threads.
#include <benchmark/benchmark.h>
#include <laszip/laszip_api.h>
#include <oneapi/tbb/task_arena.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "import/load_point_files.h"
#include "las_bench_header.h"
#include "module/registration.h"
#include "object/sparvo_object.h"
#include "ratio.h"
#include "viewport/vertex_attributes.h"

namespace {

constexpr int kPoints = 5000000;
constexpr int kTextPoints = 2000000;

// A survey-like cloud: rows of a terrain with noise, four classes, 16-bit colours.
void WriteLas(const std::filesystem::path& path, bool compressed) {
  laszip_POINTER writer = nullptr;
  laszip_create(&writer);
  laszip_header_struct* header = nullptr;
  laszip_get_header_pointer(writer, &header);
  SetBenchLasHeader(*header, 3, 34, kPoints, 600000, 4800000);
  laszip_preserve_generating_software(writer, 1);
  laszip_open_writer(writer, path.c_str(), compressed ? 1 : 0);
  laszip_point_struct* point = nullptr;
  laszip_get_point_pointer(writer, &point);
  std::uint32_t noise = 12345;
  for (int i = 0; i < kPoints; ++i) {
    noise = noise * 1664525u + 1013904223u;
    const int row = i / 2000;
    const int column = i % 2000;
    point->X = column * 25 + static_cast<int>(noise % 13);
    point->Y = row * 25 + static_cast<int>((noise >> 8) % 13);
    point->Z = static_cast<int>(1000.0 * std::sin(column * 0.01) + 500.0 * std::cos(row * 0.02)) +
               static_cast<int>((noise >> 16) % 40);
    point->intensity = static_cast<laszip_U16>((noise >> 4) % 4096);
    point->classification = static_cast<laszip_U8>(1 + (noise >> 20) % 4);
    point->return_number = 1;
    point->number_of_returns = 1;
    point->gps_time = i * 0.0001;
    point->rgb[0] = static_cast<laszip_U16>(20000 + (column * 7) % 20000);
    point->rgb[1] = static_cast<laszip_U16>(25000 + (row * 5) % 20000);
    point->rgb[2] = static_cast<laszip_U16>(15000 + ((noise >> 12) % 5000));
    laszip_write_point(writer);
  }
  laszip_close_writer(writer);
  laszip_destroy(writer);
}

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
  std::filesystem::path laz = folder / "cloud.laz";
  std::filesystem::path las = folder / "cloud.las";
  std::filesystem::path xyz = folder / "cloud.xyz";

  Files() {
    std::filesystem::create_directories(folder);
    if (!std::filesystem::exists(laz)) WriteLas(laz, true);
    if (!std::filesystem::exists(las)) WriteLas(las, false);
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

// One load of the file into a fresh object of a fresh document, made and freed around it. In the
// benchmark's loop (timed) only the load counts.
void LoadIntoAFreshObject(const std::filesystem::path& path, tbb::task_arena& arena, benchmark::State& state,
                          bool timed) {
  BaseDocument* document = BaseDocument::Alloc();
  InsertBaseDocument(document);
  SetActiveDocument(document);
  BaseObject* object = BaseObject::Alloc(1039909);
  document->InsertObject(object, nullptr, nullptr);
  object->Message(MSG_MENUPREPARE, document);
  if (timed) state.ResumeTiming();
  arena.execute([&] { LoadPointFiles(object, false, Filename(String(path.string()))); });
  if (timed) state.PauseTiming();
  GeData count;
  object->GetParameter(DescID(1303), count, DESCFLAGS_GET::NONE);
  if (count.GetString() != String("1")) state.SkipWithError("the file did not load");
  hostctl::CloseAllDocuments();
  hostctl::ClearConsole();
}

// Timed loads after one untimed load: the first load of a process also pays the system for the fresh
// pages of its arrays, which later loads reuse.
void LoadThroughTheObject(benchmark::State& state, const std::filesystem::path& path, int threads,
                          int filePoints = kPoints) {
  RegisterPlugin();
  tbb::task_arena arena(threads);
  LoadIntoAFreshObject(path, arena, state, false);
  for (auto _ : state) {
    state.PauseTiming();
    LoadIntoAFreshObject(path, arena, state, true);
    state.ResumeTiming();
  }
  state.counters["points/s"] =
      benchmark::Counter(static_cast<double>(filePoints), benchmark::Counter::kIsIterationInvariantRate);
}

// The bare loop: open the file with LASzip and read every point, using its coordinates.
void BareLaszipLoop(benchmark::State& state, const std::filesystem::path& path) {
  for (auto _ : state) {
    laszip_POINTER reader = nullptr;
    laszip_create(&reader);
    laszip_BOOL compressed = 0;
    laszip_open_reader(reader, path.c_str(), &compressed);
    laszip_header_struct* header = nullptr;
    laszip_get_header_pointer(reader, &header);
    laszip_point_struct* point = nullptr;
    laszip_get_point_pointer(reader, &point);
    double sum = 0.0;
    for (laszip_U32 i = 0; i < header->number_of_point_records; ++i) {
      laszip_read_point(reader);
      sum += point->X * header->x_scale_factor + point->Y * header->y_scale_factor + point->rgb[0];
    }
    benchmark::DoNotOptimize(sum);
    laszip_close_reader(reader);
    laszip_destroy(reader);
  }
}

void LazImportOneThread(benchmark::State& state) {
  LoadThroughTheObject(state, TheFiles().laz, 1);
}
void LazBareLoop(benchmark::State& state) {
  BareLaszipLoop(state, TheFiles().laz);
}
void LasImportOneThread(benchmark::State& state) {
  LoadThroughTheObject(state, TheFiles().las, 1);
}
void LasBareLoop(benchmark::State& state) {
  BareLaszipLoop(state, TheFiles().las);
}
void LazImportAllThreads(benchmark::State& state) {
  LoadThroughTheObject(state, TheFiles().laz, tbb::task_arena::automatic);
}

void TextImportOneThread(benchmark::State& state) {
  LoadThroughTheObject(state, TheFiles().xyz, 1, kTextPoints);
}

// The bare text loop: read the file in large blocks, split it into lines and convert three decimals
// and three integers per line.
void TextBareLoop(benchmark::State& state) {
  std::vector<char> block(1 << 20);
  for (auto _ : state) {
    std::FILE* file = std::fopen(TheFiles().xyz.c_str(), "rb");
    std::string carry;
    double sum = 0.0;
    size_t got = 0;
    while ((got = std::fread(block.data(), 1, block.size(), file)) > 0) {
      carry.append(block.data(), got);
      size_t start = 0;
      for (size_t feed = carry.find('\n'); feed != std::string::npos; feed = carry.find('\n', start)) {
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
        sum += v[0] + v[1] + v[2] + c[0];
        start = feed + 1;
      }
      carry.erase(0, start);
    }
    std::fclose(file);
    benchmark::DoNotOptimize(sum);
  }
}

}  // namespace

BENCHMARK(LazBareLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LazImportOneThread)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LazImportAllThreads)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LasBareLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LasImportOneThread)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TextBareLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TextImportOneThread)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCH_RATIO(LazImportOneThread, LazBareLoop);
BENCH_RATIO(LazImportAllThreads, LazBareLoop);
BENCH_RATIO(LasImportOneThread, LasBareLoop);
BENCH_RATIO(TextImportOneThread, TextBareLoop);
