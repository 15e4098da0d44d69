// Point and polygon objects: their geometry, their node classes and the type relation between them.
#include <new>

#include "host_internal.h"

namespace {

// Resizes a geometry array, keeping the first entries; false without memory or for a negative size.
template <typename T>
Bool ResizeArray(std::vector<T>& values, Int32 count) {
  if (count < 0) return false;
  try {
    values.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

Bool IsPointObjectType(Int32 type) {
  return type == Opoint || type == Opolygon;
}

}  // namespace

BaseObject* HostNodeAccess::NewObject(Int32 type) {
  if (type == Opolygon) return NewNode<PolygonObject>(type);
  if (type == Opoint) return NewNode<PointObject>(type);
  return NewNode<BaseObject>(type);
}

Bool C4DAtom::IsInstanceOf(Int32 type) const {
  return type_ == type || (type == Opoint && IsPointObjectType(type_));
}

PointObject* PointObject::Alloc(Int32 count) {
  auto* op = static_cast<PointObject*>(BaseObject::Alloc(Opoint));
  if (op && !op->ResizeObject(count)) {
    BaseObject* made = op;
    BaseObject::Free(made);
    return nullptr;
  }
  return op;
}

Bool PointObject::ResizeObject(Int32 count) {
  return ResizeArray(points_, count);
}

PolygonObject* PolygonObject::Alloc(Int32 pointCount, Int32 polygonCount) {
  auto* op = static_cast<PolygonObject*>(BaseObject::Alloc(Opolygon));
  if (op && !op->ResizeObject(pointCount, polygonCount)) {
    BaseObject* made = op;
    BaseObject::Free(made);
    return nullptr;
  }
  return op;
}

Bool PolygonObject::ResizeObject(Int32 pointCount, Int32 polygonCount) {
  return ResizeArray(points_, pointCount) && ResizeArray(polygons_, polygonCount);
}
