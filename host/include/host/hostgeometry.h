// Polygon primitives the host application puts into a document (what a scan meets, what a render
// occludes).
#pragma once

#include <optional>
#include <string>

#include "c4d.h"

namespace hostgeometry {

enum class Primitive { Plane, Cube, Sphere };

// "plane", "cube" or "sphere".
std::optional<Primitive> PrimitiveNamed(const std::string& name);

// A polygon object placed at centre (its matrix offset), named "Plane", "Cube" or "Sphere": a plane
// in the XZ plane facing +y with edges of size, a cube with edges of size, a sphere of diameter size.
// Polygons face outwards. nullptr for a size that is not a positive finite number, a centre that is
// not finite, or without memory.
PolygonObject* MakePrimitive(Primitive kind, const Vector& centre, Float size);

}  // namespace hostgeometry
