// Writes scene files whose point store holds layers of every kind, as seeds for fuzzing the scene-file
// loader deep into the store's reader:
//   store_seed_writer FOLDER
// The files are the ones the modules write for such documents.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "module/registration.h"
#include "store/record_keys.h"
#include "store_scenes.h"
#include "viewport/vertex_attributes.h"

namespace {

struct Seed {
  const char* name;
  std::function<void(BaseDocument*)> fill;
};

// A record with more layers than one block of its set holds: every class value, blank layers between.
void FillManyLayers(BaseDocument* document) {
  CloudRecord* record = AddCloudRecord(*GetSparvoDataHook(document), 201);
  std::vector<Int32> classes;
  for (Int32 cls = 0; cls < 256; cls += 3) {
    classes.push_back(cls);
    if (cls % 30 == 0) classes.push_back(layerfixtures::kBlank);
  }
  layerfixtures::AppendLayers(*record->sets.Append(), classes, 2);
  layerfixtures::AppendLayers(*record->sets.Append(), {1, 2}, 1);
  storescenes::AddCloudObject(document, 201);
}

// One layer of many points, beside a small scanned one.
void FillLargeLayer(BaseDocument* document) {
  CloudRecord* record = AddCloudRecord(*GetSparvoDataHook(document), 301);
  CacheSet* set = record->sets.Append();
  storescenes::AppendDetailedLayer(*set, 20000, 6, 1, 2.0);
  storescenes::AppendScannedLayer(*set);
  storescenes::AddCloudObject(document, 301);
}

const std::vector<Seed>& Seeds() {
  static const std::vector<Seed> seeds = {
      {"store-every-kind.spvscene", storescenes::BuildEveryKindOfStore},
      {"store-empty.spvscene", [](BaseDocument* document) { storescenes::AddCloudObject(document, 5); }},
      {"store-many-layers.spvscene", FillManyLayers},
      {"store-large-layer.spvscene", FillLargeLayer},
  };
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: store_seed_writer FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!RegisterSparvoDataHook() || !RegisterSparvoObject()) {
    std::fprintf(stderr, "store_seed_writer: cannot register the point store\n");
    return 1;
  }
  int result = 0;
  for (const Seed& seed : Seeds()) {
    BaseDocument* document = BaseDocument::Alloc();
    InsertBaseDocument(document);
    seed.fill(document);
    const std::string path = (folder / seed.name).string();
    String why;
    if (SaveDocument(document, Filename(path), &why)) {
      std::printf("%s\n", path.c_str());
    } else {
      std::fprintf(stderr, "store_seed_writer: %s: %s\n", path.c_str(), why.GetStdString().c_str());
      result = 1;
    }
    KillDocument(document);
  }
  hostctl::CloseAllDocuments();
  FreeVertexAttributes();
  return result;
}
