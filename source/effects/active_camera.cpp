#include "effects/active_camera.h"

std::optional<Vector> ActiveCameraPosition(BaseDocument& /*document*/) {
  // Documents of this host have no views yet.
  return std::nullopt;
}
