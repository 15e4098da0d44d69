// The bitmaps of the object's bitmap buttons.
#pragma once

#include "c4d.h"

// For the pick buttons 1274-1276: puts a tinted copy of the host's pick icon into the request's slot
// (the host owns it from then on). Other buttons, a missing icon or no memory leave the slot empty.
void MakePickButtonBitmap(DescriptionGetBitmap& request);
