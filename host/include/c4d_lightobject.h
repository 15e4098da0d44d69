// Light objects: the renderer shades surfaces with them. An omni light shines from its position, a
// distant light along its z axis. Without any light, the renderer lights the scene from the camera.
// Light objects are objects of type Olight.
#pragma once

#include "c4d_nodes.h"

enum : Int32 {
  LIGHT_COLOR = 90000,       // Vector, linear (white when unset)
  LIGHT_BRIGHTNESS = 90001,  // Float (1 when unset)
  LIGHT_TYPE = 90002,        // Int32: LIGHT_TYPE_OMNI (default) or LIGHT_TYPE_DISTANT
  LIGHT_SHADOWTYPE = 90003,  // Int32: LIGHT_SHADOWTYPE_NONE (default) or LIGHT_SHADOWTYPE_HARD
};

enum : Int32 { LIGHT_TYPE_OMNI = 0, LIGHT_TYPE_DISTANT = 3 };
enum : Int32 { LIGHT_SHADOWTYPE_NONE = 0, LIGHT_SHADOWTYPE_HARD = 2 };
