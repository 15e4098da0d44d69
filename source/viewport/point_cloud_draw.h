// Drawing a point-cloud object's points in a view with the point program, from its vertex buckets,
// which are rebuilt and uploaded when they are out of date.
#pragma once

#include "c4d.h"

class SparvoObject;

// Draws the object's points: lo <= hi are the visible range as fractions of its points, scale the
// size its layers' extents are computed for. Always answers true.
Bool DrawPointCloudGL(SparvoObject& object, BaseObject& node, BaseDraw& view, BaseDrawHelp& help, Float lo,
                      Float hi, Float scale, Bool activeView, Bool inMove);

// The program factory's error handler: one console line per message; answers false.
Bool PrintGLError(GlProgramType type, const char* message);

// Switches the program's own point size (GL_VERTEX_PROGRAM_POINT_SIZE) on or off.
void SetProgramPointSize(Bool on);

// Draws put off since the last rebuild of an object without a geo-referenced parent, because a
// parent's layer had no extents yet (shared by all objects of the module).
Int32 GetDeferredDrawCount();
void ResetDeferredDrawCount();
