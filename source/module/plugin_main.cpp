// The module's life cycle: start (registrations in their fixed order), module messages and end.
#include "c4d.h"
#include "module/module_resources.h"
#include "module/registration.h"
#include "module/release.h"
#include "scanner/recorded_hits.h"
#include "viewport/vertex_attributes.h"

GeResource g_resource;

namespace {

void ReportRendererRegistrationFailure(Bool registered, const char* line) {
  if (!registered && release::kReportRendererRegistrationFailures) GePrint(line);
}

}  // namespace

// A failed registration stops nothing: the module runs without that plug-in.
Bool PluginStart() {
  RegisterHalcyraObject();
  RegisterSparvoDataHook();
  RegisterSparvoObject();
  RegisterQuellmark();
  RegisterVoxelHook();
  RegisterTimerMessage();
  ReportRendererRegistrationFailure(RegisterPointRenderVideoPost(), "cant load spvrender");
  ReportRendererRegistrationFailure(RegisterSparvoSnap(), "cant load spvsnap");
  RegisterSparvoLoader();
  RegisterMyPrefs();
  RegisterSparvoShaders();

  GePrint(String("Sparvo 2 Message : ") + " Version " + release::kVersionText + " installed...");
  return true;
}

void PluginEnd() {
  FreeVertexAttributes();
  ReleaseRecordedHits();
}

Bool PluginMessage(Int32 id, void* /*data*/) {
  switch (id) {
    case MODULE_MESSAGE_PROBE:
      return true;
    case MODULE_MESSAGE_INIT_RESOURCES:
      return g_resource.Init();
    default:
      return false;
  }
}
