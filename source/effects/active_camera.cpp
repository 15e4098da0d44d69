/*
 * Finds the camera the document's active view looks through, preferring its linked scene camera to
 * its editor camera, and that camera's world position.
 */
#include "effects/active_camera.h"

BaseObject* ActiveViewCamera(BaseDocument& document) {
  BaseDraw* const view = document.GetActiveBaseDraw();
  if (!view) return nullptr;
  BaseObject* const camera = view->GetSceneCamera(&document);
  return camera ? camera : view->GetEditorCamera();
}

std::optional<Vector> ActiveCameraPosition(BaseDocument& document) {
  const BaseObject* const camera = ActiveViewCamera(document);
  if (!camera) return std::nullopt;
  return camera->GetMg().off;
}
