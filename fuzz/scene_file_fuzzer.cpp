// Loads arbitrary bytes as a scene file through the host's document loading, with the real sparvo
// module loaded, so that its objects and scene hooks read their own data too. A document that loads
// is opened, saved and loaded again, the file is merged into that second document (which holds its
// clouds already), that is saved, and every open document is closed, as the host application does:
// whatever a file makes the host build, it must be able to write, read back, merge and free.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "c4d.h"
#include "host/hostctl.h"

namespace {

std::unique_ptr<hostctl::Module> g_module;
std::string g_inputFile;
std::string g_savedFile;

// Scene files go through the file system, the way the host reads them; a memory-backed folder keeps
// that cheap.
std::filesystem::path ScratchFolder() {
  std::error_code ec;
  if (std::filesystem::is_directory("/dev/shm", ec)) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

void RemoveScratchFiles() {
  std::error_code ignored;
  std::filesystem::remove(g_inputFile, ignored);
  std::filesystem::remove(g_savedFile, ignored);
}

[[noreturn]] void Stop(const std::string& why) {
  std::fprintf(stderr, "scene_file_fuzzer: %s\n", why.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  std::string error;
  g_module = hostctl::Module::Load(std::string(SPARVO_MODULE_ROOT) + "/sparvo/sparvo.so",
                                   hostctl::kApiRelease21, &error);
  if (!g_module) Stop(error);
  const std::string stem = (ScratchFolder() / ("sparvo-fuzz-" + std::to_string(::getpid()))).string();
  g_inputFile = stem + ".scn";
  g_savedFile = stem + "-saved.scn";
  std::atexit(RemoveScratchFiles);
  hostctl::ClearConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(g_inputFile, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) Stop("cannot write " + g_inputFile);
  }
  String error;
  const SCENEFILTER filter = SCENEFILTER::OBJECTS | SCENEFILTER::MATERIALS;
  if (BaseDocument* doc = LoadDocument(Filename(String(g_inputFile)), filter, &error)) {
    InsertBaseDocument(doc);
    SetActiveDocument(doc);
    if (!SaveDocument(doc, Filename(String(g_savedFile)), &error))
      Stop("a loaded document does not save: " + error.GetStdString());
    BaseDocument* again = LoadDocument(Filename(String(g_savedFile)), filter, &error);
    if (!again) Stop("a saved document does not load: " + error.GetStdString());
    InsertBaseDocument(again);
    // The file merged into a document that holds its clouds already: every key it brings is taken.
    SetActiveDocument(again);
    MergeDocument(again, Filename(String(g_inputFile)), filter, &error);
    if (!SaveDocument(again, Filename(String(g_savedFile)), &error))
      Stop("a document merged into does not save: " + error.GetStdString());
    hostctl::CloseAllDocuments();
  }
  hostctl::ClearConsole();
  return 0;
}
