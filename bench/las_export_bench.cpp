// Writing a LAZ file of 5 million points through the plug-in's writer should cost little more than a
// bare LASzip write loop over the same points.
#include <benchmark/benchmark.h>
#include <laszip/laszip_api.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "c4d.h"
#include "export/las_file_writer.h"
#include "ratio.h"

namespace {

constexpr Int kPoints = 5000000;

struct Points {
  std::vector<Vector> positions;
  std::vector<Vector32> colours;
  std::vector<Float32> sizes;
  Vector min{1e300, 1e300, 1e300}, max{-1e300, -1e300, -1e300};
};

// A scan-like cloud in UTM-sized coordinates (host axes: y up).
const Points& Cloud() {
  static const Points points = [] {
    Points p;
    p.positions.reserve(kPoints);
    Random random;
    random.Init(42);
    for (Int i = 0; i < kPoints; ++i) {
      const Float x = 7700000.0 + static_cast<Float>(i % 5000) * 0.05 + random.Get01() * 0.02;
      const Float z = 1200000.0 + static_cast<Float>(i / 5000) * 0.05 + random.Get01() * 0.02;
      const Float y = 120.0 + 3.0 * std::sin(x * 0.01) + random.Get01() * 0.1;
      p.positions.emplace_back(x, y, z);
      p.colours.emplace_back(static_cast<Float32>(random.Get01()), 0.5f,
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

void LazExport(benchmark::State& state) {
  const Points& p = Cloud();
  const std::string target = TargetPath("sparvo-bench-export.laz");
  for (auto _ : state) {
    const Bool written = SaveLasFile(target.c_str(), 2, p.positions.data(), p.colours.data(), p.sizes.data(),
                                     kPoints, p.min, p.max, 2024, 61);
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
    header->version_major = 1;
    header->version_minor = 2;
    header->header_size = 227;
    header->offset_to_point_data = 227;
    header->point_data_format = 2;
    header->point_data_record_length = 26;
    header->number_of_point_records = kPoints;
    header->x_scale_factor = header->y_scale_factor = header->z_scale_factor = 0.01;
    header->x_offset = 7700000.0;
    header->y_offset = 1200000.0;
    header->z_offset = 0.0;
    laszip_set_chunk_size(writer, 50000);
    laszip_point_struct* point = nullptr;
    laszip_get_point_pointer(writer, &point);
    laszip_open_writer(writer, target.c_str(), 1);
    for (Int i = 0; i < kPoints; ++i) {
      const Vector& v = p.positions[i];
      point->X = static_cast<laszip_I32>(std::lround((v.x - 7700000.0) * 100.0));
      point->Y = static_cast<laszip_I32>(std::lround((v.z - 1200000.0) * 100.0));
      point->Z = static_cast<laszip_I32>(std::lround(v.y * 100.0));
      point->rgb[0] = static_cast<laszip_U16>(p.colours[i].x * 65535.0f);
      point->rgb[1] = static_cast<laszip_U16>(p.colours[i].y * 65535.0f);
      point->rgb[2] = static_cast<laszip_U16>(p.colours[i].z * 65535.0f);
      laszip_write_point(writer);
    }
    laszip_close_writer(writer);
    laszip_destroy(writer);
  }
  std::remove(target.c_str());
}

}  // namespace

BENCHMARK(LazExport)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BareLaszipWriteLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCH_RATIO(LazExport, BareLaszipWriteLoop);
