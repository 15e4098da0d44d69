// The geometry of point and polygon objects in scene files: point count, polygon count, then the
// points (three Float64 each) and the polygons (four Int32 each) as arrays.
#pragma once

#include "c4d.h"

namespace hostinternal {

// Nothing is written for an object that holds no geometry.
Bool WriteGeometry(HyperFile& hf, const BaseObject& op);
// Reads the geometry when the object holds geometry and the stream has it; false when what the stream
// holds does not fit (counts beyond what it holds, the wrong kinds of values).
Bool ReadGeometry(HyperFile& hf, BaseObject& op);

}  // namespace hostinternal
