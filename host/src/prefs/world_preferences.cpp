// The world preference container and the host application's preferences file.
#include <filesystem>

#include "c4d_general.h"
#include "c4d_hyperfile.h"
#include "host/hostctl.h"

namespace {

// Identifies a preferences file ("SPPF").
constexpr Int32 kPreferencesFileIdent = 0x53505046;

BaseContainer g_world;
Bool g_missing = false;

}  // namespace

BaseContainer* GetWorldContainerInstance() {
  return g_missing ? nullptr : &g_world;
}

namespace hostctl {

void ClearWorldPreferences() {
  g_world = BaseContainer();
}

void SetWorldPreferencesMissing(Bool missing) {
  g_missing = missing;
}

// A missing file is a first start: the container stays empty. A file that cannot be read leaves
// the container as it was.
Bool LoadWorldPreferences(const std::string& path, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return true;
  HyperFile hf;
  BaseContainer read;
  const Bool ok = hf.Open(kPreferencesFileIdent, Filename(String(path)), FILEOPEN::READ) &&
                  hf.ReadContainer(&read) && hf.GetRemaining() == 0;
  hf.Close();
  if (!ok) {
    if (error) *error = "the preferences file " + path + " cannot be read";
    return false;
  }
  g_world = std::move(read);
  return true;
}

Bool SaveWorldPreferences(const std::string& path, std::string* error) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  HyperFile hf;
  const Bool written =
      hf.Open(kPreferencesFileIdent, Filename(String(path)), FILEOPEN::WRITE) && hf.WriteContainer(g_world);
  if (!hf.Close() || !written) {
    if (error) *error = "the preferences file " + path + " cannot be written";
    return false;
  }
  return true;
}

}  // namespace hostctl
