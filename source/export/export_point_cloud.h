// The export button of the point-cloud object: the points it shows, with the display's colours, sizes
// and quantizing applied in world space, written as LAS, LAZ or ASCII text (parameter 1023) to a
// file the user picks.
#pragma once

#include "c4d.h"

// Asks where to save and writes the file; the status bar ends with "Saved to : " and the file name
// when the file was written completely. A cancelled dialog or a cloud without points writes nothing.
void ExportPointCloud(BaseObject* op, BaseDocument* doc);
