// A small circle around the screen position of a world point, as the drawing marks handles.
#pragma once

#include "c4d.h"

// Draws the circle of radius pixels in the colour and answers the point's screen position. A point
// whose screen position is no number or lies far outside the view gets no circle.
Vector DrawHandleMarker(BaseDraw& view, const Vector& point, const Vector& colour, Float radius);

// Whether a screen position can be drawn at: finite and within a million pixels of the view.
Bool IsDrawableScreenPosition(const Vector& screen);
