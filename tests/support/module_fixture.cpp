#include "module_fixture.h"

#include "host/hostgenerated.h"
#include "test_paths.h"

namespace testmodule {

void ResetHost() {
  // Injected allocation failures are cleared first, so none of the cleanup calls below runs into
  // one.
  hostctl::ClearAllocationFailures();
  hostctl::CloseAllDocuments();
  hostctl::ClosePreferencePages();
  hostctl::ClearRegistry();
  hostctl::ClearConsole();
  hostctl::ClearRefusedRegistrations();
  hostctl::ClearWorldPreferences();
  hostctl::SetWorldPreferencesMissing(false);
  hostctl::SetMemoryFigures(std::nullopt);
  hostctl::FailMemoryStatistics(false);
  hostctl::ClearCalledCommands();
  hostctl::ClearPendingEvents();
  hostctl::ClearDialogs();
  hostctl::ClearOpenedUrls();
  hostctl::ResetHttpSettings();
  hostctl::FailUndo(false, false);
  hostctl::FailHairLocks(false);
  hostctl::ResetScreen();
  hostctl::LimitJobThreads(0);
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
    // ADD_FAILURE is not fatal, so callers must check for nullptr, as ModuleObjectTest::SetUp does
    // with ASSERT_NE.
    ADD_FAILURE() << "module " << name << " did not load: " << error;
    return nullptr;
  }
  return Keep(std::move(module));
}

hostctl::Module* ModuleTest::Keep(std::unique_ptr<hostctl::Module> module) {
  module_ = std::move(module);
  return module_.get();
}

BaseObject* ModuleTest::NewDocumentWithPointCloud(BaseDocument** document) {
  constexpr Int32 kPointCloudObject = 1039909;
  BaseDocument* const doc = BaseDocument::Alloc();
  if (!doc) {
    ADD_FAILURE() << "no memory for a document";
    return nullptr;
  }
  InsertBaseDocument(doc);
  SetActiveDocument(doc);
  // The document is handed out before the object is made, so a caller gets it even when the object
  // allocation fails.
  if (document) *document = doc;
  BaseObject* const op = BaseObject::Alloc(kPointCloudObject);
  if (!op) {
    ADD_FAILURE() << "the module has no point-cloud object";
    return nullptr;
  }
  doc->InsertObject(op, nullptr, nullptr);
  // The menu-preparation message is sent after the insert, when the object already belongs to doc.
  op->Message(MSG_MENUPREPARE, doc);
  return op;
}

BaseObject* ModuleTest::OpenExternalFile(const std::string& relativePath, BaseDocument** document) {
  String error;
  if (!LoadFile(Filename(String(testpaths::ExternalFile(relativePath).string())), &error)) {
    ADD_FAILURE() << relativePath << " does not open: " << error.GetStdString();
    return nullptr;
  }
  BaseDocument* const doc = GetActiveDocument();
  if (document) *document = doc;
  BaseObject* const first = doc ? doc->GetFirstObject() : nullptr;
  if (!first) ADD_FAILURE() << relativePath << " opened into no object";
  return first;
}

Int32 ApiVersionOf(const std::string& moduleName) {
  // Only "sparvo2" gets release 20; any other name, an unknown one included, gets release 21.
  return moduleName == "sparvo2" ? hostctl::kApiRelease20 : hostctl::kApiRelease21;
}

}  // namespace testmodule
