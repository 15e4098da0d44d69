// Version numbers as the update server answers them: a text that begins with a decimal number.
#pragma once

#include "c4d_types.h"

// The number at the start of text (leading white space skipped, 0 when there is none) times 100,
// truncated toward zero. Numbers beyond the Int32 range are clamped to it and NaN counts as 0.
// "2.55" gives 254: its double lies just below 2.55.
Int32 VersionHundredths(const char* text);

// Whether the reply names a newer version than the installed version text, both in truncated
// hundredths.
Bool IsNewerVersion(const char* reply, const char* installed);
