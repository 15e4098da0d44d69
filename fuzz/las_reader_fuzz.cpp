// Arbitrary bytes as a LAS or LAZ file, read by the plug-in's LAS reader as the loader calls it.
#include <cstddef>
#include <cstdint>

#include "fuzz_file.h"
#include "host/hostctl.h"
#include "import/las/load_las_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzFile file;
  const std::string& path = file.Hold(data, size);
  // The last byte picks every nth point and the decode, so that both ways of reading are reached.
  const Int32 nth = size > 0 ? 1 + data[size - 1] % 4 : 1;
  const LasDecode decode =
      size > 0 && (data[size - 1] & 0x80) ? LasDecode::kSequential : LasDecode::kChunksWherePossible;
  Int32 count = 0;
  LayerSettings settings;
  UInt16 minClass = 0;
  UInt16 maxClass = 0;
  Bool hasColour = true;
  ImportPointRecord* records = LoadLasFile(nullptr, path.c_str(), count, 200.0, settings, 100000000, nth,
                                           minClass, maxClass, hasColour, decode);
  if (records) {
    // Touch every record handed out: they must all lie in the array.
    volatile Float64 sum = 0.0;
    for (Int32 i = 0; i < count; ++i)
      sum = sum + records[i].x + records[i].r;
  }
  DeleteMem(records);
  // The host keeps every status event; the run must not look like a leak.
  hostctl::ClearConsole();
  return 0;
}
