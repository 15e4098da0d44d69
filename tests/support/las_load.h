// Calls the plug-in's LAS reader the way the loader does and keeps what it gave (for the white-box
// suites, which compile the plug-in's code).
#pragma once

#include <filesystem>

#include "c4d.h"
#include "import/las/load_las_file.h"

namespace lastest {

struct LoadOptions {
  const BaseObject* ancestor = nullptr;
  Float64 size = 200.0;
  Int32 maxPoints = 100000000;
  Int32 nth = 1;
  LasDecode decode = LasDecode::kChunksWherePossible;
};

// What one call of the reader gave; the records are freed with it.
struct Loaded {
  ImportPointRecord* records = nullptr;
  Int32 count = 0;
  LayerSettings settings;
  UInt16 minClass = 0, maxClass = 0;
  Bool hasColour = true;

  Loaded() = default;
  Loaded(const std::filesystem::path& path, const LoadOptions& options = {}) {
    InitLayerSettings(settings);
    records = LoadLasFile(options.ancestor, path.c_str(), count, options.size, settings, options.maxPoints,
                          options.nth, minClass, maxClass, hasColour, options.decode);
  }
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
  ~Loaded() { DeleteMem(records); }

  bool Returned() const { return records != nullptr; }
  const ImportPointRecord& operator[](Int32 i) const { return records[i]; }
};

}  // namespace lastest
