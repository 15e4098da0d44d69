// A module's only export is its entry, c4d_main: the plug-in's own functions and globals stay inside
// the module, so two modules (or a module and the host) never bind to each other's names.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_paths.h"

namespace {

// Names the plug-in defines (C++ names as the linker sees them).
constexpr const char* kPluginNames[] = {
    "g_recordedHits",
    "g_resource",
    "_Z10SetDataKeyR13DataKeyHolderP10GeListNodei",
    "_Z11PluginStartv",
    "_Z9PluginEndv",
    "_Z20RegisterSparvoObjectv",
    "_Z21BuildVertexAttributesv",
};

template <typename T>
bool ReadAt(const std::vector<char>& bytes, size_t offset, T* out) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  std::memcpy(out, bytes.data() + offset, sizeof(T));
  return true;
}

// The names that the file's dynamic symbol table defines with default visibility: what other code
// can bind to.
std::vector<std::string> ExportedNames(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> names;
  Elf64_Ehdr header{};
  if (!ReadAt(bytes, 0, &header)) return names;
  for (size_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr symbols{};
    Elf64_Shdr strings{};
    if (!ReadAt(bytes, header.e_shoff + i * header.e_shentsize, &symbols) || symbols.sh_type != SHT_DYNSYM ||
        !ReadAt(bytes, header.e_shoff + symbols.sh_link * header.e_shentsize, &strings))
      continue;
    for (size_t offset = sizeof(Elf64_Sym); offset < symbols.sh_size; offset += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol{};
      if (!ReadAt(bytes, symbols.sh_offset + offset, &symbol)) break;
      const size_t name = strings.sh_offset + symbol.st_name;
      if (symbol.st_shndx == SHN_UNDEF || ELF64_ST_VISIBILITY(symbol.st_other) != STV_DEFAULT ||
          name >= bytes.size())
        continue;
      names.emplace_back(bytes.data() + name, strnlen(bytes.data() + name, bytes.size() - name));
    }
  }
  return names;
}

class ModuleSymbolsTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ModuleSymbolsTest, TheEntryIsTheOnlyExport) {
  const std::string file = testpaths::ModuleFile(GetParam());
  void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  EXPECT_NE(dlsym(module, "c4d_main"), nullptr);
  for (const char* name : kPluginNames)
    EXPECT_EQ(dlsym(module, name), nullptr) << name;
  dlclose(module);

  EXPECT_EQ(ExportedNames(file), std::vector<std::string>{"c4d_main"});
}

INSTANTIATE_TEST_SUITE_P(BothModules, ModuleSymbolsTest, ::testing::Values("sparvo", "sparvo2"),
                         [](const auto& caseInfo) { return caseInfo.param; });

}  // namespace
