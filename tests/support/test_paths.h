// Where tests find the built modules, the external test files and a scratch folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testpaths {

// The module file of "sparvo" or "sparvo2" in the build tree.
std::string ModuleFile(const std::string& name);
// A file of the external test corpus (relative to its root).
std::filesystem::path ExternalFile(const std::string& relative);
// The lines of a text file, without their line breaks.
std::vector<std::string> ReadLines(const std::filesystem::path& path);
// A fresh, empty folder for the running test; removed when the returned object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace testpaths
