// What a generator tells the user when the geometry asked for does not fit into memory.
#pragma once

#include "c4d.h"

// Shows "Not enough memory for " + count + " " + what on the status bar.
void ReportNoMemory(Int count, const char* what);
