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
