// Walking the layers of a record for the spline and the external-particle outputs.
#pragma once

#include "c4d.h"
#include "geometry/bounding_box.h"

struct CloudRecord;

// Writes up to maxCount points of all layers in order into out (each placed by its own layer's geo
// settings as they stand) and cuts them into segments: a new segment starts at the first point, where
// the lowest class bit changes from the previous point written, and from the third point on where a
// point lies farther than gap from the previous one. The box grows by every layer's box (the origin
// for a layer without one). Answers the number of points written.
Int32 SampleLayersForSpline(const CloudRecord& record, Vector* out, Int32 maxCount,
                            maxon::BaseArray<Segment>& segments, BoundingBox& box, Float64 gap);

// Fills the emitter's particles from the first one on with the points of all layers: position
// (placed by the layer, then by matrix), sRGB colour, no velocity, a long life, value 0 and radius
// size * 0.2; stops at the end of the particle list or after count + 1 particles. The box grows by
// every layer's box.
void EmitLayersToXpOutput(const CloudRecord& record, Int32 count, BoundingBox& box, Float64 size,
                          XpParticle* particle, const Matrix& matrix);
