// Writes small LAS and LAZ files of the kinds the LAS reader takes, as seeds for fuzzing it: files
// compressed in layers (LAS 1.4, point formats 6 to 8, several chunks, every layer with bytes), files
// compressed point by point and uncompressed ones, and headers it refuses.
//   las_seed_writer FOLDER
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "las_test_files.h"

namespace {

struct Seed {
  const char* name;
  std::uint8_t pointFormat;
  bool compressed;
  std::uint32_t chunkSize;  // 0: the library's default
};

// Points whose every attribute changes, so that each layer of a compressed chunk has bytes.
std::vector<lastest::Point> VaryingPoints(int count) {
  std::vector<lastest::Point> points;
  for (int i = 0; i < count; ++i) {
    lastest::Point p = lastest::At(i * 3 % 101, i * 7 % 53, i % 13);
    p.classification = static_cast<std::uint8_t>(i % 40);
    p.synthetic = i % 17 == 0;
    p.withheld = i % 19 == 0;
    p.scanDirection = i % 2 == 0;
    p.intensity = static_cast<std::uint16_t>(i * 37);
    p.r = static_cast<std::uint16_t>(i * 11);
    p.g = static_cast<std::uint16_t>(i * 13);
    p.b = static_cast<std::uint16_t>(i * 17);
    points.push_back(p);
  }
  return points;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: las_seed_writer FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const Seed seeds[] = {
      {"layered-pf6-chunks.laz", 6, true, 50},  {"layered-pf7-chunks.laz", 7, true, 64},
      {"layered-pf8-chunks.laz", 8, true, 100}, {"layered-pf7-one-chunk.laz", 7, true, 0},
      {"pointwise-pf1.laz", 1, true, 50},       {"pointwise-pf3.laz", 3, true, 0},
      {"plain-pf7.las", 7, false, 0},           {"plain-pf3.las", 3, false, 0},
  };
  for (const Seed& seed : seeds) {
    lastest::File file;
    file.pointFormat = seed.pointFormat;
    file.compressed = seed.compressed;
    file.chunkSize = seed.chunkSize;
    file.geoKeys = {{1024, 0, 1, 2}, {2048, 0, 1, 4326}};
    file.points = VaryingPoints(230);
    if (!lastest::Write(folder / seed.name, file)) return 1;
  }
  // Headers the reader refuses before the library sees them: records shorter than their point format,
  // and a point format beyond the known ones.
  const struct {
    const char* name;
    std::uint64_t position;
    std::uint8_t value;
  } refused[] = {{"refused-short-records-pf3.las", 105, 12}, {"refused-pf11.las", 104, 11}};
  for (const auto& seed : refused) {
    lastest::File file;
    file.points = VaryingPoints(20);
    if (!lastest::Write(folder / seed.name, file)) return 1;
    lastest::Patch(folder / seed.name, seed.position, &seed.value, 1);
  }
  return 0;
}
