// A point request's answer owned by the generator that asked: the elements are freed on every path.
#pragma once

#include "c4d.h"
#include "object/object_messages.h"
#include "points/vector_helpers.h"

template <typename Element, Int32 kMessage>
class RequestedPoints {
 public:
  // Sends the object the request for every step-th point of its visible range.
  RequestedPoints(BaseObject& object, Int32 step) {
    buffer_.step = step;
    if (!object.Message(kMessage, &buffer_)) FreePointBuffer(buffer_);
  }
  ~RequestedPoints() { FreePointBuffer(buffer_); }
  RequestedPoints(const RequestedPoints&) = delete;
  RequestedPoints& operator=(const RequestedPoints&) = delete;

  Int32 Count() const { return buffer_.elements ? buffer_.count : 0; }
  Element* Data() { return buffer_.elements; }
  const Element& operator[](Int i) const { return buffer_.elements[i]; }
  Element& operator[](Int i) { return buffer_.elements[i]; }

 private:
  PointBuffer<Element> buffer_;
};

// Positions in the object's space (taken into the active clip frame).
using RequestedPositions = RequestedPoints<Vector, MSG_POINTCLOUD_GETPOSITIONS>;
// Linear colours as doubles; the points' own colours.
using RequestedColourVectors = RequestedPoints<Vector, MSG_POINTCLOUD_GETCOLORVECTORS>;
// Linear colours as floats; class colours where a class shows in its colour.
using RequestedColours = RequestedPoints<Vector32, MSG_POINTCLOUD_GETCOLORS>;
