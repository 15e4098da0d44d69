// Linear colours turned into the sRGB colours the host shows.
#pragma once

#include "c4d.h"

// More colours than this are converted by a parallel loop of the job system.
inline constexpr Int kParallelColourThreshold = 50000;

// Converts the colours in place from linear to sRGB.
void ConvertToSrgb(Vector* colours, Int count);
void ConvertToSrgb(Vector32* colours, Int count);
