// The four information texts of the point-cloud object that the viewport drawing refreshes.
#pragma once

#include "c4d.h"

// 1301 := total points, 1302 := displayed points, 1303 := layers (decimal texts), 1305 := the first
// layer's geo code, or "no epsg code" when it is 0.
void SetInfoTexts(BaseList2D& object, Int32 totalPoints, Int32 shownPoints, Int32 layers, Int32 geoCode);
// The texts that follow from the stored points alone (1301, 1303 and 1305), as after a new layer;
// 1302 waits for the next drawing, which decides how many points it shows.
void SetStoredInfoTexts(BaseList2D& object, Int32 totalPoints, Int32 layers, Int32 geoCode);
