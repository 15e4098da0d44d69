#include "test_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>

namespace testpaths {

std::string ModuleFile(const std::string& name) {
  return std::string(SPARVO_MODULE_ROOT) + "/" + name + "/" + name + ".so";
}

std::filesystem::path ExternalFile(const std::string& relative) {
  return std::filesystem::path(SPARVO_TESTDATA_DIR) / relative;
}

ScratchDir::ScratchDir() {
  static std::atomic<int> counter{0};
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "scratch";
  for (char& c : name)
    if (c == '/') c = '_';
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
