// The limits with which the view hides points: the height band, the clip radius and the falloff
// centre. The viewport's program and the CPU effects take them from here, so that an export or a
// render shows the points the view shows.
#pragma once

#include "c4d.h"
#include "geometry/bounding_box.h"

// The node whose parameters set the display of a cloud: the outermost of a chain of point-cloud
// objects around it.
const BaseObject* FindSettingsObject(const BaseObject& drawn);

// What the first draw after a load writes to 1073, 1075, 1077 and 1501: the box's bottom and top,
// its half diagonal and its centre; all 0 for a box that holds no point.
struct BoxFigures {
  Float bottom = 0.0, top = 0.0, radius = 0.0;
  Vector centre;
};
BoxFigures FiguresOf(const BoundingBox& box);

struct DisplayLimits {
  // Shown heights lie within the band, both limits included: at the defaults the band runs from the
  // lowest point to the highest, and every point is shown.
  Float bandLow = 0.0;
  Float bandHigh = 0.0;
  Float radius = 0.0;  // clip radius: |1077| times 1078
  Vector centre;       // falloff centre 1501
};

// The limits the view draws `drawn` with: its own height range (the box's bottom and top narrowed
// by its 1073 and 1075) cut by the settings object's band fractions 1074 and 1076, and the settings
// object's radius and falloff centre. While a draw has still to refresh these parameters (1072 on),
// they count as that draw will write them, from the box (the settings object's own box when it is
// another object that has one), so the limits are the same before and after the first draw.
// Without a box the parameters count as they stand and the range is not narrowed.
DisplayLimits ReadDisplayLimits(const BaseObject& drawn, const BoundingBox* box);

// A height range without height (a flat cloud) hides nothing by height: its band reaches beyond the
// range by the radius and the quantize size, so that its height weight is 0.5.
void PlaceHeightBand(Float low, Float high, Float halfDiagonal, const BaseContainer& settings,
                     DisplayLimits& limits);
