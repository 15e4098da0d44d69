// The camera the document's active view looks through, as the per-point effects measure from it.
#pragma once

#include <optional>

#include "c4d.h"

// The world position of the active view's scene camera, else of its editor camera; none without a
// view or camera.
std::optional<Vector> ActiveCameraPosition(BaseDocument& document);

// The active view's scene camera, else its editor camera; nullptr without a view or camera.
BaseObject* ActiveViewCamera(BaseDocument& document);
