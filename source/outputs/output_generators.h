// The geometry the object hands the host, by output mode 1007.
#pragma once

#include "c4d.h"
#include "geometry/bounding_box.h"

struct CloudRecord;

// What every generator gets.
struct OutputArguments {
  CloudRecord& record;
  BaseObject& object;
  HierarchyHelp* hh;
  Int32 shown;       // points shown: floor(point count * parameter 1000)
  Float pointSize;   // parameter 1006
  Float size;        // parameter 1009 times the document's unit factor
  Matrix scale;      // parameter 1009 / 200 on all three axes
  BoundingBox& box;  // the object's box, which mode 6 refills with the spline's points
  Matrix clipFrame;  // the active clip frame
};

// Each answers the generated object for the cache, or nullptr when it made none (the cache then
// becomes a null object). Modes 4, 5 and 7 keep what they make in the document and answer nullptr.
BaseObject* MakeVertexColorPointObject(const OutputArguments& args);
BaseObject* MakeHairOutput(const OutputArguments& args);
BaseObject* MakeTpOutput(const OutputArguments& args);
BaseObject* MakeXpOutput(const OutputArguments& args);
BaseObject* MakeSplineOutput(const OutputArguments& args);
BaseObject* MakeMultiInstanceOutput(const OutputArguments& args);
// What modes 4, 5 and 7 made for the object, removed when its output mode leaves them (see
// RemoveOutputsOfMode).
void RemoveTpOutput(BaseObject& object, BaseDocument* doc);
void RemoveXpOutput(BaseObject& object, BaseDocument* doc);
void RemoveMultiInstanceOutput(BaseObject& object, BaseDocument* doc);

// Converts the linear colours (one per point of the object) to sRGB in place and gives the object a
// vertex-colour tag "VertexColor" with them; false only without an object.
Bool AddVertexColorTag(CloudRecord& record, PointObject* object, Vector* colours);
