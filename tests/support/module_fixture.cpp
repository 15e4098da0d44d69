#include "module_fixture.h"

#include "test_paths.h"

namespace testmodule {

void ResetHost() {
  hostctl::ClearAllocationFailures();
  hostctl::CloseAllDocuments();
  hostctl::ClearRegistry();
  hostctl::ClearConsole();
  hostctl::ClearRefusedRegistrations();
  hostctl::ClearCalledCommands();
  hostctl::ClearPendingEvents();
  hostctl::ClearDialogs();
  hostctl::FailUndo(false, false);
}

void ModuleTest::TearDown() {
  hostctl::ClearAllocationFailures();
  // The documents hold the module's plug-in data, so they go before the module.
  hostctl::CloseAllDocuments();
  module_.reset();
  ResetHost();
}

hostctl::Module* ModuleTest::LoadModule(const std::string& name, Int32 apiVersion) {
  std::string error;
  std::unique_ptr<hostctl::Module> module =
      hostctl::Module::Load(testpaths::ModuleFile(name), apiVersion, &error);
  if (!module) {
    ADD_FAILURE() << "module " << name << " did not load: " << error;
    return nullptr;
  }
  return Keep(std::move(module));
}

hostctl::Module* ModuleTest::Keep(std::unique_ptr<hostctl::Module> module) {
  module_ = std::move(module);
  return module_.get();
}

Int32 ApiVersionOf(const std::string& moduleName) {
  return moduleName == "sparvo2" ? hostctl::kApiRelease20 : hostctl::kApiRelease21;
}

}  // namespace testmodule
