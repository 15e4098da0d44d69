// A small circle around the screen position of a world point, as the drawing marks handles.
#pragma once

#include "c4d.h"

// Draws the circle of radius pixels in the colour and answers the point's screen position.
Vector DrawHandleMarker(BaseDraw& view, const Vector& point, const Vector& colour, Float radius);
