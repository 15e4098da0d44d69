// The point program's uniforms: their declaration with the host's program factory, and their values
// at every draw, computed from the object's parameters and from what the drawing knows.
#pragma once

#include <array>

#include "c4d.h"
#include "effects/display_limits.h"
#include "viewport/manage_gl_strings.h"

inline constexpr Int32 kGradientEntries = 256;
using GradientTable = std::array<Float32, 3 * kGradientEntries>;

// What the drawing knows at a draw besides the parameters.
struct PointDrawFacts {
  const BaseObject* camera = nullptr;  // the camera the view looks through
  Int32 pointCount = 0;                // N, the drawn object's points
  Float lo = 0.0;                      // the visible range as fractions of N
  Float hi = 1.0;
  DisplayLimits limits;  // height band, clip radius and falloff centre
  Int32 step = 1;        // decimation step of the draw
  Int32 levelMin = 0;
  Int32 levelMax = 0;
};

// The gradient of parameter 1208 sampled at 256 entries (reversed unless 1202 is on), each channel
// clamped to 0 to 1. False without a gradient or when it cannot be prepared.
Bool SampleGradientTable(BaseList2D& settingsObject, BaseDocument* document, GradientTable& table);

// Declares every uniform (vertex program) in their order and keeps the identifiers.
void BindPointUniforms(manage_gl_strings& names, GlProgramFactory& factory);

// Sets one uniform from a host value: Int32, Float (as a 32-bit float) or Vector (as three); any
// other kind is not set.
void SetUniformFromData(const manage_gl_strings& names, GlProgramFactory& factory, PointUniform uniform,
                        const GeData& value);

// Computes and sets every uniform for a draw of the object: the gradient first, the class table last.
// camera_pos is the camera's position in the space of the drawn vertices (the view's drawing matrix
// maps them to the world), so distances to the camera do not depend on where the object stands.
void SetPointUniforms(const manage_gl_strings& names, const BaseDraw& view, GlProgramFactory& factory,
                      BaseObject& drawn, const PointDrawFacts& facts);
