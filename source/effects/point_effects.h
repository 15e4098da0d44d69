// The viewport's per-point effects (quantize, hide and size, colour) applied on the CPU to point
// arrays in world space, for the exports, the final render and the multi-instance output. Each call
// reads the parameters once, works on arrays the caller owns and keeps no state. As in the view, the
// parameters are those of the outermost point-cloud object around the object, and the height band,
// clip radius and falloff centre are the view's (display_limits.h). Classes the view hides are the
// caller's to leave out (SparvoObject::RequestShownByClass).
//
// Callers run them in the order colours, sizes (which see the finished colours), quantize (so that
// bands, radius and weights are measured on unquantized positions). Only the elements whose index is
// a multiple of `step` are read and written. A thread, when given, is polled every 4096 indices; a
// break leaves the processed elements changed and the rest as they were, and the call answers false.
#pragma once

#include "c4d.h"
#include "geometry/bounding_box.h"

// 0 below a and 1 from a on when a equals b; otherwise (x - a) / (b - a) limited to [0, 1].
Float LinearStep(Float a, Float b, Float x);

// Snaps the positions to the display's quantize grid (axis 1091, cell size 1092, strength 1093).
// False when the cell size is 0 (positions unchanged) or the thread asked to stop.
Bool QuantizePoints(const BaseObject* object, Int count, Vector* positions, BaseThread* thread, Int step);

// Writes the display size of every processed point, 0 for a hidden one: grey clip (1079, 1080),
// with `clipTests` the height band and the clip radius, the size weight (1261, 1262) times the point
// size 1006 rounded up; a size of 0 or below hides the point, any other is kept within the size
// bounds (1081, 1082). `colours` are the finished colours. The camera gives the position that size
// mode 8 measures from (the falloff centre without one). Without a box the height range and radius
// are the parameters 1073, 1075 and 1077 as they stand. False on a break.
Bool ComputePointSizes(const BaseObject* object, Int count, const Vector* positions, const Vector32* colours,
                       Float32* sizes, const BaseObject* camera, const BoundingBox* box, BaseThread* thread,
                       Int step, Bool clipTests);

// Replaces every processed colour by the displayed one: colour mode 1201 (channel or weight through the
// gradient 1208), contrast 1203, gamma 1207, brightness 1204, clamped to [0, 1]. False when the object
// is missing or lies in no document, or on a break.
Bool ComputePointColors(const BaseObject* object, Int count, const Vector* positions, Vector32* colours,
                        const BoundingBox* box, BaseThread* thread, Int step);
