#include "effects/active_camera.h"

std::optional<Vector> ActiveCameraPosition(BaseDocument& document) {
  BaseDraw* const view = document.GetActiveBaseDraw();
  if (!view) return std::nullopt;
  BaseObject* camera = view->GetSceneCamera(&document);
  if (!camera) camera = view->GetEditorCamera();
  if (!camera) return std::nullopt;
  return camera->GetMg().off;
}
