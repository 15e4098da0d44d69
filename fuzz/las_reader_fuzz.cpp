// Arbitrary bytes as a LAS or LAZ file, read by the plug-in's LAS reader as the loader calls it.
#include <cstddef>
#include <cstdint>

#include "fuzz_file.h"
#include "host/hostctl.h"
#include "import/las/load_las_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzFile file;
  const std::string& path = file.Hold(data, size);
  // The last byte picks every nth point, the decode and the point limit, so that both ways of reading
  // are reached. The limit is mostly a small one: a mutated real file of 100,000 points would otherwise
  // take a third of a second each time; one input in eight gets the loader's own, which the parallel
  // decode of large files needs.
  const UChar last = size > 0 ? data[size - 1] : 0;
  const Int32 nth = 1 + last % 4;
  const LasDecode decode = (last & 0x80) != 0 ? LasDecode::kSequential : LasDecode::kChunksWherePossible;
  const Int32 maxPoints = (last & 0x70) == 0 ? 100000000 : 5000;
  Int32 count = 0;
  LayerSettings settings;
  UInt16 minClass = 0;
  UInt16 maxClass = 0;
  Bool hasColour = true;
  ImportPointRecord* records = LoadLasFile(nullptr, path.c_str(), count, 200.0, settings, maxPoints, nth,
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
