/*
 * Builds paths below the module and test-data roots fixed at build time and reads text files line
 * by line. It also makes a per-test temporary folder that ScratchDir deletes when it goes.
 */
#include "test_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

namespace testpaths {

std::string ModuleFile(const std::string& name) {
  return std::string(SPARVO_MODULE_ROOT) + "/" + name + "/" + name + ".so";
}

std::filesystem::path ExternalFile(const std::string& relative) {
  return std::filesystem::path(SPARVO_TESTDATA_DIR) / relative;
}

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  // A file that does not open gives no lines; in binary mode getline drops only the '\n', so a
  // '\r' before it stays in the line.
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line))
    lines.push_back(line);
  return lines;
}

ScratchDir::ScratchDir() {
  static std::atomic<int> counter{0};
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Parameterized test names hold '/', which would make nested folders, so each one becomes '_'.
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "scratch";
  for (char& c : name)
    if (c == '/') c = '_';
  // The process ID and the counter keep apart the folders of parallel runs and of several
  // ScratchDirs in one test.
  path_ = std::filesystem::temp_directory_path() /
          ("sparvo-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + name);
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace testpaths
