// Reads LAS and LAZ files with decoders of another project (the npm packages copc and laz-perf, run
// by node), to check what the plug-in writes against a reader that shares none of its code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace independent {

struct Point {
  double x = 0, y = 0, z = 0;           // scaled and offset
  std::int32_t xi = 0, yi = 0, zi = 0;  // the stored integers
  int red = 0, green = 0, blue = 0;
  int classification = 0;
  bool synthetic = false;
};

struct File {
  std::map<std::string, std::string> header;  // copc's header field names, values as printed
  std::vector<Point> points;

  std::string Text(const std::string& name) const;
  double Number(const std::string& name, int index = 0) const;
};

// Why the decoders cannot run here, or empty when they can. The packages are installed by the test
// set-up into the build tree; only an npm registry out of reach makes them missing without failure.
std::string Unavailable();

// The file as the decoders see it; none (with a test failure added) when they reject it.
std::optional<File> Decode(const std::filesystem::path& path);

}  // namespace independent

// Skips the running test when the independent decoders are out of reach.
#define SKIP_WITHOUT_INDEPENDENT_DECODER()                          \
  do {                                                              \
    const std::string why_unavailable = independent::Unavailable(); \
    if (!why_unavailable.empty()) GTEST_SKIP() << why_unavailable;  \
  } while (false)
