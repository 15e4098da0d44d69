// Arbitrary bytes as lines of a text point file: every line through the three parsers of XYZ files
// and the parser of PTS files, then the whole input as an XYZ and a PTS file, and as an XYZ file read
// straight into a layer's arrays (sized from the file's first block).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_file.h"
#include "host/hostctl.h"
#include "import/text/load_text_point_file.h"

namespace {

void ParseEveryLine(std::string_view text) {
  TextLoader_XYZ xyz;
  TextLoader_PTS pts;
  ImportPointRecord record;
  while (!text.empty()) {
    const size_t feed = text.find('\n');
    const std::string_view line = text.substr(0, feed);
    xyz.ParsePointLine(line, record);
    xyz.ParseNormalLine(line, record);
    xyz.ParseCoordinateLine(line, record);
    pts.ParsePointLine(line, record);
    if (feed == std::string_view::npos) break;
    text.remove_prefix(feed + 1);
  }
}

void LoadAsFile(TextLoader& loader, const std::string& path, Int32 nth) {
  Int32 count = 0;
  LayerSettings settings;
  ImportPointRecord* records =
      LoadTextPointFile(loader, Filename(String(path)), count, 100.0, settings, 1000000, nth);
  DeleteMem(records);
}

void LoadIntoLayer(const std::string& path, Int32 nth) {
  TextLoader_XYZ loader;
  LayerBuildRecord build;
  InitLayerSettings(build.settings);
  LoadTextPointFileIntoLayer(loader, Filename(String(path)), 100.0, 1000000, nth, build);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzFile file;
  ParseEveryLine(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string& path = file.Hold(data, size);
  const Int32 nth = size > 0 ? 1 + data[0] % 3 : 1;
  TextLoader_XYZ xyz;
  LoadAsFile(xyz, path, nth);
  TextLoader_PTS pts;
  LoadAsFile(pts, path, 1);
  LoadIntoLayer(path, nth);
  // The host keeps every status event; the run must not look like a leak.
  hostctl::ClearConsole();
  return 0;
}
