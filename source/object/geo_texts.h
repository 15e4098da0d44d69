// The geographic extent texts (1603-1608) of a cloud whose geo code 1601 is 6326.
#pragma once

#include "c4d.h"

struct CloudRecord;

// Rewrites 1608, 1603, 1604, 1606, 1605 and 1607 from the first layer's bounds in degrees; every
// text is empty unless 1601 reads 6326 and the record has a first layer.
void WriteGeoTexts(BaseList2D& object, const CloudRecord& record);
