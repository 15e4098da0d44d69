// Console and status bar.
#pragma once

#include "c4d_string.h"

// Prints one line on the host's console.
void GePrint(const String& text);

void StatusSetText(const String& text);
// Progress in percent.
void StatusSetBar(Int32 percent);
void StatusSetSpin();
void StatusClear();

// The screen that holds the point (x, y): its bounds (left, top, right, bottom; right and bottom
// one past the last pixel), the whole screen or only its work area. False when there is none.
Bool GetScreenDimensions(Int32 x, Int32 y, Bool whole_screen, Int32* sx1, Int32* sy1, Int32* sx2, Int32* sy2);
