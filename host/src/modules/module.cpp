/*
 * Loads plug-in modules as shared libraries and drives them through their entry point c4d_main.
 * Open resolves the path, loads the library and finds the entry. Load then sends init with the API
 * version, asks for the module's resources and starts it. Every call into a module goes through
 * Call, which points the shared current-module directory at the module's folder while the call
 * runs. The destructor ends a started module and then closes its library.
 */
#include <dlfcn.h>

#include <filesystem>

#include "host/hostctl.h"
#include "host_internal.h"

namespace {
std::string g_currentModuleDirectory;
}

namespace hostinternal {
void SetCurrentModuleDirectory(const std::string& directory) {
  g_currentModuleDirectory = directory;
}
}  // namespace hostinternal

namespace hostctl {

std::string CurrentModuleDirectory() {
  return g_currentModuleDirectory;
}

std::unique_ptr<Module> Module::Open(const std::string& path, std::string* error) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::weakly_canonical(path, ec);
  void* handle = dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (error) *error = std::string("cannot open module ") + path + ": " + dlerror();
    return nullptr;
  }
  auto* entry = reinterpret_cast<ModuleEntry*>(dlsym(handle, "c4d_main"));
  if (!entry) {
    if (error) *error = "module " + path + " has no entry c4d_main";
    dlclose(handle);
    return nullptr;
  }
  std::unique_ptr<Module> module(new Module());
  module->handle_ = handle;
  module->entry_ = entry;
  module->directory_ = absolute.parent_path().string();
  return module;
}

std::unique_ptr<Module> Module::Load(const std::string& path, Int32 apiVersion, std::string* error) {
  std::unique_ptr<Module> module = Open(path, error);
  // A module that fails here is destroyed while still unstarted, so its destructor only closes the
  // library.
  if (!module) return nullptr;
  if (!module->Init(apiVersion)) {
    if (error) *error = "module " + path + " refuses host API version " + std::to_string(apiVersion);
    return nullptr;
  }
  if (!module->SendMessage(MODULE_MESSAGE_INIT_RESOURCES)) {
    if (error) *error = "the resources of module " + path + " could not be loaded";
    return nullptr;
  }
  module->Start();
  return module;
}

Module::~Module() {
  End();
  if (handle_) dlclose(handle_);
}

Int32 Module::Call(Int32 action, void* p1, void* p2) {
  // The previous directory is saved and restored, so a call that leads into another module's Call
  // leaves the outer module's directory in place afterwards.
  const std::string previous = g_currentModuleDirectory;
  g_currentModuleDirectory = directory_;
  const Int32 result = entry_(action, p1, p2, nullptr);
  g_currentModuleDirectory = previous;
  return result;
}

Bool Module::Init(Int32 apiVersion) {
  return Call(MODULE_ACTION_INIT, &apiVersion, nullptr) != 0;
}

Bool Module::SendMessage(Int32 id, void* data) {
  return Call(MODULE_ACTION_MESSAGE, &id, data) != 0;
}

Bool Module::Start() {
  // The flag is set before the call, so End still tears the module down when START answers 0.
  started_ = true;
  return Call(MODULE_ACTION_START, nullptr, nullptr) != 0;
}

void Module::End() {
  if (!started_) return;
  // Everything that holds the module's code must go before the module does.
  CloseAllDocuments();
  ClosePreferencePages();
  Call(MODULE_ACTION_END, nullptr, nullptr);
  ClearRegistry();
  started_ = false;
}

}  // namespace hostctl
